/*
 * Keeps one process-wide message callback behind a mutex; readers get a copy, so it is called
 * without the lock held.
 */
#include "MessagePresenter.h"

#include <mutex>

namespace platform {
namespace {
std::mutex presenterLock;
MessagePresenter installed;
} // namespace

void setMessagePresenter(MessagePresenter presenter) {
    std::lock_guard lock(presenterLock);
    installed = std::move(presenter);
}

MessagePresenter messagePresenter() {
    std::lock_guard lock(presenterLock);
    return installed;
}

} // namespace platform
