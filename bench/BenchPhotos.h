#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnivo::bench {

// 1,000 JPEG photos of 1600 × 1200 in the temporary folder, made when missing and kept between runs,
// so the picture benchmarks share one set. Needs a Qt GUI application for the JPEG writer.
inline std::vector<std::string> photos()
{
    const auto folder = std::filesystem::temp_directory_path() / "tarnivo-bench-photos";
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) {
        const auto path = (folder / ("IMG_" + std::to_string(i) + ".jpg")).string();
        if (!std::filesystem::exists(path)) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i % 360, 200, 200));
            image.save(QString::fromStdString(path), "jpg", 85);
        }
        paths.push_back(path);
    }
    return paths;
}

} // namespace tarnivo::bench
