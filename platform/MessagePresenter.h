#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageKind { InfoBox, Information, Error, Warning };

// Shows one modal message and returns when it is closed. The window layer
// installs one; without it the foundation reports the text another way.
using MessagePresenter = std::function<void(MessageKind, const std::u16string& text)>;

void setMessagePresenter(MessagePresenter presenter);
// The installed presenter, or an empty function.
MessagePresenter messagePresenter();

} // namespace platform
