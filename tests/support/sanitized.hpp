#pragma once
// QV_SANITIZED is defined where the program is built with AddressSanitizer or ThreadSanitizer,
// by GCC (which says so with __SANITIZE_*__) or by Clang (which says so through __has_feature).
// Under them freed memory is kept aside, and an allocation that fails ends the process.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZED 1
#endif
#endif
