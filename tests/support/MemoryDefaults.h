#pragma once

#include "app/model/core/Defaults.h"

#include <QHash>
#include <QStringList>

namespace kc::test {

// Preferences held in memory, counting the writes so tests can see "written on every assignment".
class MemoryDefaults final : public Defaults {
public:
    std::optional<Value> value(const QString& key) const override
    {
        const auto found = values_.constFind(key);
        return found == values_.constEnd() ? std::nullopt : std::optional<Value>(*found);
    }
    void remove(const QString& key) override
    {
        ++writes_[key];
        values_.remove(key);
    }

    bool contains(const QString& key) const { return values_.contains(key); }
    int writes(const QString& key) const { return writes_.value(key); }
    // Every key written or removed since the last clearWrites, sorted.
    QStringList writtenKeys() const
    {
        QStringList keys = writes_.keys();
        keys.sort();
        return keys;
    }
    void clearWrites() { writes_.clear(); }

protected:
    void store(const QString& key, const Value& value) override
    {
        ++writes_[key];
        values_.insert(key, value);
    }

private:
    QHash<QString, Value> values_;
    QHash<QString, int> writes_;
};

} // namespace kc::test
