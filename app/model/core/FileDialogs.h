#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace kc {

// Asks the user for a file to open or a place to save. The question is modal to the window only
// and never blocks: the answer comes later through `chosen`, on the UI thread, with nothing when
// the user cancelled.
class FileDialogs {
public:
    struct Question {
        QString message;           // what the dialog asks for
        QStringList nameFilters;   // "Kestrelcut designs (*.laserjob)"; empty: any file
        QString proposedName;      // saving: the name offered ("Untitled.laserjob")
        QString defaultSuffix;     // saving: added to a name typed without one ("laserjob")
    };
    using Chosen = std::function<void(const std::optional<QUrl>& file)>;

    virtual ~FileDialogs() = default;

    virtual void chooseFileToOpen(const Question& question, Chosen chosen) = 0;
    virtual void chooseFileToSave(const Question& question, Chosen chosen) = 0;
};

} // namespace kc
