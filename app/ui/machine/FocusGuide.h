#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

namespace kc {

class AppModel;
class PresentationHost;

// "Set the focus": numbered steps for the infrared module's rod, a focus block of the machine's
// gap, or the laser manual's own way when the gap is unknown. Fixed when it opens.
class FocusGuide final : public QDialog {
    Q_OBJECT

public:
    struct Content {
        QStringList steps;
        QString note;
        bool noteWarns = false; // orange; otherwise the secondary colour
    };

    FocusGuide(double gap, bool infrared, std::function<void()> done, QWidget* parent = nullptr);

    static Content content(double gap, bool infrared);

    // Presents the guide while the model's `showFocusGuide` is raised.
    static void attach(PresentationHost& host, AppModel& model);
};

} // namespace kc
