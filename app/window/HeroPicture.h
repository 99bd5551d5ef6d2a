#pragma once

#include "measure/Star.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

class NightVision;

// The viewer's picture of the selected frame: read and rendered off the UI thread (stretched, binned to the
// display width, its measured stars ringed or given whiskers when asked), delivered on the UI thread. Only the
// newest request is shown; an older one finishing later is dropped. A frame that cannot be read shows nothing and
// tells why.
class HeroPicture : public QObject {
    Q_OBJECT

public:
    // What to draw: the frame, the stars measured by its scan (detected afresh when the scan kept none), the marks.
    struct Request {
        QString Path;
        std::vector<Star> Stars;
        bool ProfileStars = false;
        bool Whiskers = false;
    };

    static constexpr int DisplayWidth = 1600;

    explicit HeroPicture(const NightVision& night, QObject* parent = nullptr);
    ~HeroPicture() override;

    void Show(Request request);
    // Shows nothing; a render under way is dropped.
    void Clear();
    // Waits for the render under way; later deliveries do nothing.
    void Shutdown();

    const QImage& Picture() const { return m_picture; }
    const QString& Error() const { return m_error; }
    bool IsLoading() const { return m_loading; }

signals:
    void Changed();

private:
    void Deliver(int serial, QImage picture, QString error);

    const NightVision& m_night;
    QThreadPool m_pool;
    int m_serial = 0;
    bool m_loading = false;
    QImage m_picture;
    QString m_error;
};

} // namespace halvorn::app
