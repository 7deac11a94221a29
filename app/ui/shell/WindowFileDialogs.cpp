#include "app/ui/shell/WindowFileDialogs.h"

#include <utility>

namespace kc {

WindowFileDialogs::WindowFileDialogs(std::function<QWidget*()> window)
    : window_(std::move(window))
{
}

void WindowFileDialogs::chooseFileToOpen(const Question& question, Chosen chosen)
{
    ask(question, QFileDialog::AcceptOpen, std::move(chosen));
}

void WindowFileDialogs::chooseFileToSave(const Question& question, Chosen chosen)
{
    ask(question, QFileDialog::AcceptSave, std::move(chosen));
}

void WindowFileDialogs::ask(const Question& question, QFileDialog::AcceptMode mode, Chosen chosen)
{
    auto* dialog = new QFileDialog(window_ ? window_() : nullptr, question.message);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!question.nameFilters.isEmpty())
        dialog->setNameFilters(question.nameFilters);
    dialog->setDefaultSuffix(question.defaultSuffix);
    if (!question.proposedName.isEmpty())
        dialog->selectFile(question.proposedName);

    // Whichever way the dialog ends, the answer is given exactly once.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        std::optional<QUrl> file;
        const QList<QUrl> urls = dialog->selectedUrls();
        if (result == QDialog::Accepted && !urls.isEmpty())
            file = urls.first();
        chosen(file);
    });
    dialog->open();
}

} // namespace kc
