#pragma once

#include <QByteArray>
#include <QIODevice>

// A device that takes `room` bytes and then refuses the rest, as a full disk does; what it
// took is in `bytes`.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

    QByteArray bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 taken = qMin(size, m_room - qint64(bytes.size()));
        if (taken <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        bytes.append(data, taken);
        return taken;
    }

private:
    qint64 m_room;
};
