#pragma once

#include "core/OperationQueue.h"

namespace tarnivo {

// A one-wide operation queue named after the place that makes it (see OperationQueue::queueName()).
class SerialQueue : public OperationQueue {
  public:
    explicit SerialQueue(std::string named = {}, SourceLocation where = SourceLocation::current())
        : OperationQueue(1, std::string_view(named), where.file_name(), where.line())
    {
    }
    SerialQueue(std::string_view named, std::string_view filePath, unsigned line)
        : OperationQueue(1, named, filePath, line)
    {
    }
};

} // namespace tarnivo
