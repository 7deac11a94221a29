#pragma once

#include "app/model/core/Defaults.h"
#include "app/model/lasers/SentLaserCheck.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <vector>

namespace kc {

// What the laser-check screens show and edit: the add-my-laser form and the checks sent from this
// computer. One per process, owned by the application model; views follow `changed`.
class LaserCheckState : public QObject {
    Q_OBJECT

public:
    // Reads the sent checks from the preferences; the preferences must outlive the state.
    explicit LaserCheckState(Defaults& defaults, QObject* parent = nullptr);

    // The add-my-laser form is open.
    bool adding() const { return adding_; }
    void setAdding(bool adding);

    // The controller's "$" settings read with "$$": setting number without the "$" → value text.
    const QMap<QString, QString>& settings() const { return settings_; }
    void setSettings(const QMap<QString, QString>& settings);

    // The checks sent from this computer, newest first. Every assignment, even of the same list,
    // writes them to the preferences.
    const std::vector<SentLaserCheck>& sent() const { return sent_; }
    void setSent(const std::vector<SentLaserCheck>& sent);

    // The stored checks; empty when none are stored or the data does not decode.
    std::vector<SentLaserCheck> loadSent() const;
    void saveSent();

    static inline const QString sentKey = QStringLiteral("laserChecks");

signals:
    // Some property took a different value.
    void changed();

private:
    Defaults& defaults_;
    bool adding_ = false;
    QMap<QString, QString> settings_;
    std::vector<SentLaserCheck> sent_;
};

} // namespace kc
