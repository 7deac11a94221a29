#pragma once

#include "app/model/core/FileDialogs.h"

#include <QFileDialog>

#include <functional>

class QWidget;

namespace kc {

// File questions as window-modal file dialogs over the application's window, opened with
// `open()` so that the event loop (and a running burn) carries on while the user chooses.
class WindowFileDialogs final : public FileDialogs {
public:
    // `window` gives the window to ask over; without one the dialog stands alone.
    explicit WindowFileDialogs(std::function<QWidget*()> window);

    void chooseFileToOpen(const Question& question, Chosen chosen) override;
    void chooseFileToSave(const Question& question, Chosen chosen) override;

private:
    void ask(const Question& question, QFileDialog::AcceptMode mode, Chosen chosen);

    std::function<QWidget*()> window_;
};

} // namespace kc
