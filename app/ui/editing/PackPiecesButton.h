#pragma once

#include <QPointer>
#include <QPushButton>

class QFrame;

namespace kc {

class AppModel;
class PackPiecesView;

// A labelled button that opens the packing options in a popup beside it, on its leading side.
class PackPiecesButton : public QPushButton {
    Q_OBJECT

public:
    // `model` must outlive the button.
    PackPiecesButton(AppModel& model, const QString& title, bool startFilling, QWidget* parent = nullptr);

    // The open popover's view; null while it is closed.
    PackPiecesView* popover() const;
    void openPopover();

private:
    AppModel& model_;
    bool startFilling_;
    QPointer<QFrame> popup_;
    QPointer<PackPiecesView> view_;
};

} // namespace kc
