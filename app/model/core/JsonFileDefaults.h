#pragma once

#include "app/model/core/Defaults.h"

#include <QHash>
#include <QJsonObject>
#include <QTimer>

#include <chrono>

namespace kc {

// The preferences as one JSON file of the user's configuration folder. A write changes memory at
// once and reaches the file shortly after, many writes together; destruction and quitting write
// what is still pending. The file holds the access keys of laser checks, so it is readable by its
// owner only, and it holds the user's saved materials, so a file that cannot be read is moved
// aside and kept, never written over.
//
// Lives on one thread (the UI thread): its write timer belongs to that thread.
class JsonFileDefaults final : public Defaults {
public:
    static constexpr std::chrono::milliseconds defaultWriteDelay{500};

    // `defaults.json` in the application's configuration folder (`~/.config/…`).
    static QString standardPath();

    explicit JsonFileDefaults(QString path = standardPath(),
                              std::chrono::milliseconds writeDelay = defaultWriteDelay);
    ~JsonFileDefaults() override;

    JsonFileDefaults(const JsonFileDefaults&) = delete;
    JsonFileDefaults& operator=(const JsonFileDefaults&) = delete;

    std::optional<Value> value(const QString& key) const override;
    void remove(const QString& key) override;

    // Writes pending changes now. False when the file could not be written; the values stay in
    // memory and the next write, or the next flush, tries again.
    bool flush();

    const QString& path() const { return path_; }

protected:
    void store(const QString& key, const Value& value) override;

private:
    void load();
    void setAside(const QString& reason);
    void changed();
    bool writeFile() const;

    QString path_;
    QHash<QString, Value> values_;
    // Entries in a form this program does not read, written back as they were.
    QJsonObject foreignEntries_;
    QTimer writeTimer_;
    bool pending_ = false;
    // False when an unreadable file could not be moved aside: it is then never written over.
    bool fileWritable_ = true;
};

} // namespace kc
