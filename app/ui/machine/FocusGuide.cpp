/*
 * Builds the dialog that explains how to set the laser's focus. content() chooses the steps and
 * the note from the gap and the kind of module alone, and the constructor lays them out as
 * numbered rows. attach() connects the dialog to the model's flag through the presentation host,
 * reading the gap and the module when the window is made. The Done button runs the callback it was
 * given, which in attach() lowers that flag, and then accepts the dialog.
 */
#include "app/ui/machine/FocusGuide.h"

#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/PresentationHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kc {

// The order of the cases matters: an infrared module gets the rod steps whatever the gap is, a
// positive gap gets the block steps, and a gap of zero or less counts as unknown and gets the
// general advice. Only the first two mark their note as a warning.
FocusGuide::Content FocusGuide::content(double gap, bool infrared)
{
    const QString first = QStringLiteral("Put your material under the laser head.");
    if (infrared)
        return {{first, QStringLiteral("First time only: peel the protective film off the module's lens."),
                 QStringLiteral("Swing the focusing rod on the side of the IR module down."),
                 QStringLiteral("Loosen the thumbscrew and lower the module until the rod just touches the material, "
                                "then tighten it."),
                 QStringLiteral("Swing the rod back up before you burn, or it drags across the material.")},
                QStringLiteral("Infrared focus is very exact (about 1 mm of play), so do this every time the material "
                               "changes."),
                true};
    if (gap > 0) {
        // Any fraction is dropped: a 2.5 mm gap names the 2 mm block.
        const double whole = std::trunc(gap);
        // Format 'f' with no decimals prints a plain whole number, such as "2", and never an
        // exponent.
        QString block = QStringLiteral("Lay the ") + QString::number(whole, 'f', 0)
                        + QStringLiteral(" mm focus block on it, right under the head.");
        // Compares the gap itself and not the truncated value: 2.5 names the 2 mm block but leaves
        // this hint out, because the substitutes stand in for exactly 2 mm.
        if (gap == 2)
            block += QStringLiteral(" No block? Use a US nickel or 3 stacked credit cards.");
        return {{first, block,
                 QStringLiteral("Loosen the thumbscrew on the side of the laser module and slide it down until it just "
                                "rests on the block."),
                 QStringLiteral("Tighten the thumbscrew, then slide the block out. It should come out with only a "
                                "little drag.")},
                QStringLiteral("Keep the focus block with the laser — it's not engraving material."),
                true};
    }
    return {{first,
             QStringLiteral("Focus the way your laser's manual says. Most use a small spacer or block that came in the "
                            "box, some a focus rod or a slider, and some focus by themselves."),
             QStringLiteral("Spacer or rod: lower the laser module until it just touches it, tighten, then take it "
                            "out.")},
            QStringLiteral("Not sure? Search your laser's model name plus \"focus\". It only takes a minute and makes "
                           "every burn sharper."),
            false};
}

// done must hold a function, because the Done button calls it unchecked and an empty std::function
// throws.
FocusGuide::FocusGuide(double gap, bool infrared, std::function<void()> done, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("focusGuide"));
    setWindowTitle(QStringLiteral("Set the focus"));
    // Blocks only the parent window; other windows stay usable.
    setWindowModality(Qt::WindowModal);

    // Installs the dialog's layout and fixes its size to the content, so the rows added below
    // decide the height.
    QVBoxLayout* column = MachineColours::sheetColumn(*this, 480, 16);
    const auto text = [](const QString& words) {
        auto* label = new QLabel(words);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };

    QLabel* title = text(QStringLiteral("Set the focus"));
    MachineColours::title(*title, 1.4);
    column->addWidget(title);
    QLabel* intro = text(QStringLiteral(
        "The laser only burns sharp at one height. Do this whenever you change material thickness. The laser stays off."));
    MachineColours::secondary(*intro);
    column->addWidget(intro);

    // Taken once: later changes of the profile or the module do not alter an open guide.
    const Content shown = content(gap, infrared);
    for (qsizetype index = 0; index < shown.steps.size(); ++index) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* number = new QLabel(QString::number(index + 1));
        number->setObjectName(QStringLiteral("stepNumber"));
        number->setAlignment(Qt::AlignCenter);
        // The size goes with the style below: a radius of 13 is half of 26, which makes the square
        // label a circle. An alpha of 51 out of 255 is a 20% tint of the highlight colour.
        number->setFixedSize(26, 26);
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        QColor accent = palette().color(QPalette::Highlight);
        number->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 51); border-radius: 13px;")
                                  .arg(accent.red())
                                  .arg(accent.green())
                                  .arg(accent.blue()));
        row->addWidget(number, 0, Qt::AlignTop);
        QLabel* step = text(shown.steps[index]);
        // Object names count from 1 like the visible numbers, so the first row is "step1".
        step->setObjectName(QStringLiteral("step%1").arg(index + 1));
        row->addWidget(step, 1);
        column->addLayout(row);
    }
    QLabel* note = text(shown.note);
    note->setObjectName(QStringLiteral("focusNote"));
    MachineColours::scaled(*note, 0.92);
    // Style sheet and palette are alternatives here: the warning colour is set by the sheet, the
    // quieter one through the palette.
    if (shown.noteWarns)
        note->setStyleSheet(QStringLiteral("color: %1;").arg(MachineColours::orange().name()));
    else
        MachineColours::secondary(*note);
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* doneButton = new QPushButton(QStringLiteral("Done"));
    doneButton->setObjectName(QStringLiteral("doneButton"));
    // Return presses this button.
    doneButton->setDefault(true);
    // The callback is moved into the lambda, so it lives as long as the connection. It runs before
    // accept(), so the flag is already down when the dialog finishes.
    connect(doneButton, &QPushButton::clicked, this, [this, done = std::move(done)] {
        done();
        accept();
    });
    buttons->addWidget(doneButton);
    column->addLayout(buttons);
}

void FocusGuide::attach(PresentationHost& host, AppModel& model)
{
    host.add(PresentationHost::whileSet(
        model, AppModel::Field::showFocusGuide, &AppModel::showFocusGuide, &AppModel::setShowFocusGuide,
        [&model](QWidget* window) {
            // The lambdas hold the model by reference, so it has to outlive the host's use of
            // them.
            return new FocusGuide(model.profile().focusGapMM, model.machine().isInfraredModule(),
                                  [&model] { model.setShowFocusGuide(false); }, window);
        }));
}

} // namespace kc
