#pragma once

#include "foundation/Str.h"

#include <QString>

// Str holds text in the program's code page, UTF-8; Qt's texts are UTF-16.
// Invalid bytes become U+FFFD on the way in.
inline QString toQ(const KELMO::Str& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline KELMO::Str fromQ(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return KELMO::Str(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
