#pragma once
// What the transport tells of the redirects it follows, for the client's debug dump: a function
// kept in the request's context, called with each redirecting answer and the request that
// follows it, before that request is sent; with a 417 to the caller's `Expect: 100-continue` and
// the request sent again without that field; and with a redirect it does not follow for being
// past the last it follows (next null), before the call ends with ErrTooManyRedirects.
#include <functional>

#include "quorvane/qv/http.hpp"

namespace qv::http {

using RedirectObserver = std::function<void(const Response& redirect, const Request* next)>;

// A child of ctx under which the transport calls observer for each redirect it follows.
Context WithRedirectObserver(const Context& parent, RedirectObserver observer);
// The observer that WithRedirectObserver set on ctx (the nearest one), or null.
const RedirectObserver* RedirectObserverOf(const Context& ctx);

}  // namespace qv::http
