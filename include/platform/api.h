/* Declaration helpers of the platform layer.
 *
 * The layer offers the functions and constants of the platform the system was written for,
 * under their own names and argument order. From C++ they live in namespace `platform`; the
 * functions that carry a platform name have C linkage, so that a C client reaches the same
 * functions through these headers. */
#pragma once

#ifdef __cplusplus
#define PLATFORM_BEGIN_DECLS namespace platform { extern "C" {
#define PLATFORM_END_DECLS } }
#else
#define PLATFORM_BEGIN_DECLS
#define PLATFORM_END_DECLS
#endif

#define PLATFORM_EXPORT __attribute__((visibility("default")))
