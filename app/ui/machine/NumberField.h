#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace kc {

// A number typed in the user's locale. Only values `accept` takes reach `changed`; anything else
// leaves the last good value standing, and the field shows it again when editing ends. With
// `mayBeEmpty`, clearing the field gives nothing.
class NumberField final : public QLineEdit {
    Q_OBJECT

public:
    NumberField(std::optional<double> value, std::function<bool(double)> accept, bool mayBeEmpty,
                QWidget* parent = nullptr);

    std::optional<double> value() const { return value_; }
    void setValue(std::optional<double> value);
    // Shows at most `decimals` digits after the point (the shortest form when not set).
    void setMaxDecimals(int decimals);
    static QString format(std::optional<double> value, int maxDecimals = -1);

signals:
    void changed(std::optional<double> value);

private:
    void edited(const QString& text);

    std::optional<double> value_;
    std::function<bool(double)> accept_;
    bool mayBeEmpty_;
    int maxDecimals_ = -1;
};

} // namespace kc
