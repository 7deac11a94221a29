#include "app/ui/machine/NumberField.h"

#include <QLocale>

#include <cmath>

namespace kc {

NumberField::NumberField(std::optional<double> value, std::function<bool(double)> accept, bool mayBeEmpty,
                         QWidget* parent)
    : QLineEdit(parent)
    , value_(value)
    , accept_(std::move(accept))
    , mayBeEmpty_(mayBeEmpty)
{
    setAlignment(Qt::AlignRight);
    QLineEdit::setText(format(value_, maxDecimals_));
    connect(this, &QLineEdit::textEdited, this, &NumberField::edited);
    connect(this, &QLineEdit::editingFinished, this, [this] { QLineEdit::setText(format(value_, maxDecimals_)); });
}

QString NumberField::format(std::optional<double> value, int maxDecimals)
{
    if (!value)
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (maxDecimals < 0)
        return locale.toString(*value, 'g', QLocale::FloatingPointShortest);
    // Trailing zeros dropped: 75 and 75.5, never 75.0.
    const double factor = std::pow(10.0, maxDecimals);
    return locale.toString(std::round(*value * factor) / factor, 'g', QLocale::FloatingPointShortest);
}

void NumberField::setMaxDecimals(int decimals)
{
    maxDecimals_ = decimals;
    QLineEdit::setText(format(value_, maxDecimals_));
}

void NumberField::setValue(std::optional<double> value)
{
    value_ = value;
    QLineEdit::setText(format(value_, maxDecimals_));
}

void NumberField::edited(const QString& typed)
{
    if (typed.trimmed().isEmpty()) {
        if (mayBeEmpty_ && value_) {
            value_.reset();
            emit changed(value_);
        }
        return;
    }
    bool ok = false;
    const double number = QLocale().toDouble(typed.trimmed(), &ok);
    if (!ok || !accept_(number) || (value_ && *value_ == number))
        return;
    value_ = number;
    emit changed(value_);
}

} // namespace kc
