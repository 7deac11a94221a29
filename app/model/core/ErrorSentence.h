#pragma once

#include <QString>

#include <exception>

namespace kc {

// The sentence a failure shows the user: a UserError's own sentence, another exception's what(),
// and for anything else a plain sentence of our own.
QString errorSentence(std::exception_ptr failure);

} // namespace kc
