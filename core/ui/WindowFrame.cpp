#include "core/ui/WindowFrame.h"

#include "core/DefaultsStore.h"

#include <QByteArray>
#include <QWidget>

namespace tarnivo::WindowFrame {

void restore(QWidget& window, const DefaultsStore& store, const std::string& key)
{
    if (auto frame = store.data(key))
        window.restoreGeometry(
            QByteArray(reinterpret_cast<const char*>(frame->data()), static_cast<qsizetype>(frame->size())));
}

void save(const QWidget& window, DefaultsStore& store, const std::string& key)
{
    const QByteArray frame = window.saveGeometry();
    store.setData(key, DefaultsData(frame.begin(), frame.end()));
}

} // namespace tarnivo::WindowFrame
