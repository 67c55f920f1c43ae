/*
 * Builds one new QMimeData from the parts the result has and gives it to the clipboard, which
 * takes ownership and replaces all it held.
 */
#include "actions/ui/ClipboardContents.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace tarnivo {

void writeContentsToClipboard(const CopyContentsImportsResult& result)
{
    auto* data = new QMimeData;
    if (result.text)
        data->setText(QString::fromStdString(*result.text));
    if (result.image)
        data->setData(QString::fromStdString(result.image->mimeType), QByteArray::fromStdString(result.image->bytes));
    QApplication::clipboard()->setMimeData(data);
}

} // namespace tarnivo
