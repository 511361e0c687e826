/*
 * Each thread keeps its own token pointer, nullptr until it sets one.
 */
#include "core/cancel.h"

namespace lanxi {
namespace {
thread_local const CancelToken* currentToken = nullptr;
}

const CancelToken* CurrentThreadToken() { return currentToken; }
void SetCurrentThreadToken(const CancelToken* token) { currentToken = token; }

}  // namespace lanxi
