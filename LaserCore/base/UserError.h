#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace kc {

// A failure the user sees: what() is one or two complete sentences written for the user.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& sentence) : std::runtime_error(sentence.toStdString()) {}
    explicit UserError(const std::string& sentence) : std::runtime_error(sentence) {}

    QString sentence() const { return QString::fromUtf8(what()); }
};

// Marks an operation that was cancelled. Never shown to the user.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled."; }
};

} // namespace kc
