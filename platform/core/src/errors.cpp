/*
 * Builds plain errors from a text, with or without a cause, and prints an absent error as "<nil>".
 */
#include "quorvane/qv/errors.hpp"

namespace qv {

Err MakeError(std::string text) { return std::make_shared<PlainError>(std::move(text)); }

Err WrapError(std::string text, Err cause) { return std::make_shared<PlainError>(std::move(text), std::move(cause)); }

std::string ErrorText(const Err& e) { return e ? e->Error() : std::string("<nil>"); }

}  // namespace qv
