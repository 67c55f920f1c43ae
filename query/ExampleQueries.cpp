/*
 * Supplies a fixed list of sample queries, built on the first call and shared by all later ones.
 */
#include "query/ExampleQueries.h"

namespace tarnivo {

const std::vector<std::string>& exampleQueries()
{
    // Being static, the list outlives the call, so the returned reference stays valid while the
    // program runs. The language makes its first construction thread-safe, and const keeps callers
    // from changing what others see.
    static const std::vector<std::string> list = {
        ": today is audio",
        "summer : is video",
        ": content \"yearly total\"",
        "reports : modified in 2016",
        "chili : inside recipies",
        ".m4v : bigger than 10mb",
        ".jpg : tag red",
        "cat : is image inside animals",
        "invoice OR receipt : after 2023",
        "cat OR dog : is image",
        "holiday -work : is video",
        "report : modified this month AND bigger than 5mb",
        "screenshot OR : tag red",
        ".key OR .pptx : modified this year",
        "code -backup : .swift AND smaller than 1mb",
        "budget : content \"Q4 forecast\" all words",
        "manual : is pdf inside Documents",
        "vacation : image is \"beach,palm tree\"",
        "receipts : content \"total\" without \"draft\"",
        "invoice (2023 OR 2024) : is pdf",
        "photos : image includes \"dog,cat\" smaller than 2mb",
    };
    return list;
}

} // namespace tarnivo
