#pragma once

#include "app/model/lasers/SentLaserCheck.h"

#include <QGroupBox>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kc {

class Defaults;

// The photo code of a check that still needs its photo: the QR code of the service's photo page
// and the code to type there, so the photo can be sent from a phone.
class PhotoCodeView final : public QWidget {
    Q_OBJECT

public:
    PhotoCodeView(const QString& code, const Defaults& defaults, QWidget* parent = nullptr);

    // The code as it is typed: its first four characters, a hyphen, the rest.
    static QString grouped(const QString& code);
    // The photo page without its scheme ("kestrelcut.example/photo").
    static QString pageWithoutScheme(const Defaults& defaults);

    QLabel* qrLabel() const { return qr_; }

private:
    QLabel* qr_ = nullptr;
};

// One laser check sent from this computer: which laser, its id (selectable, to copy) and where
// it stands. The access key of the check is never shown.
class SentCheckRow final : public QGroupBox {
    Q_OBJECT

public:
    SentCheckRow(const SentLaserCheck& sent, const Defaults& defaults, QWidget* parent = nullptr);

    // Updates the row in place to show `sent`.
    void setSent(const SentLaserCheck& sent);
    const SentLaserCheck& sent() const { return sent_; }

    // The status text and symbol a status shows.
    static QString statusText(const QString& status);

private:
    const Defaults& defaults_;
    SentLaserCheck sent_;
    QLabel* title_ = nullptr;
    QLabel* id_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* note_ = nullptr;
    QPointer<PhotoCodeView> photoCode_;
    QWidget* column_ = nullptr;
};

} // namespace kc
