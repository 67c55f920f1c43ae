// Renders the first page of a PDF as a PNG of at most <pixels> on its longer side. The application runs
// it as a thumbnailer (argv, time limit), so documents from outside are parsed in a process of their own
// and the application itself loads no document reader.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <QImage>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    int pixels = 0;
    const char* size = argv[3];
    const auto [end, error] = std::from_chars(size, size + std::strlen(size), pixels);
    if (error != std::errc() || *end || pixels < 1 || pixels > 4096)
        return 2;
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(argv[1]));
    if (!document || document->is_locked() || document->pages() < 1)
        return 1;
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page)
        return 1;
    const poppler::rectf box = page->page_rect();
    const double longest = std::max(box.width(), box.height());
    if (!(longest > 0))
        return 1;
    const double dpi = 72.0 * pixels / longest;
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xffffffff);
    const poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
    if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32)
        return 1;
    const QImage view(reinterpret_cast<const uchar*>(rendered.const_data()), rendered.width(),
                      rendered.height(), rendered.bytes_per_row(), QImage::Format_ARGB32);
    return view.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
