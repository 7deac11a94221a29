#include "app/ui/shell/ProblemAlert.h"

#include "app/model/core/AppModel.h"
#include "app/ui/shell/PresentationHost.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kc {

namespace {

constexpr int minimumMessageWidth = 380;

// An error's sentence may quote a file name or a controller's reply: it is shown as written,
// never read as markup. (The box makes its message label anew when the text was empty.)
void showMessage(QMessageBox& box, const QString& message)
{
    box.setInformativeText(message);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

} // namespace

void addProblemAlert(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation problem;
    problem.reads = {AppModel::Field::lastError};
    problem.raised = [](const AppModel& model) { return model.lastError().has_value(); };
    problem.make = [&model](QWidget* window) {
        auto* box = new QMessageBox(window);
        box->setObjectName(QStringLiteral("problemAlert"));
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Problem"));
        // Desktops that attach a dialog to its window show no title bar, so the title leads the
        // text as well.
        box->setTextFormat(Qt::RichText);
        box->setText(QStringLiteral("<b>Problem</b>"));
        showMessage(*box, model.lastError().value_or(QString()));
        // A message box is as wide as its short title and wraps the message below it word by
        // word; a floor on its width keeps a sentence on a line or two.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(minimumMessageWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        return box;
    };
    problem.update = [&model](QDialog* dialog) {
        showMessage(*static_cast<QMessageBox*>(dialog), model.lastError().value_or(QString()));
    };
    problem.lower = [&model] { model.setLastError(std::nullopt); };
    problem.staysOnTop = true;
    host.add(std::move(problem));
}

} // namespace kc
