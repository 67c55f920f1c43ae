#include "results/FolderSizingTask.h"

#include "core/MainQueue.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSUtilities.h"
#include "platform/power/SleepInhibitor.h"

#include <cstdint>
#include <vector>

namespace tarnivo {

std::shared_ptr<FolderSizingTask> FolderSizingQueues::start(FolderSizingTask::Priority priority,
                                                            std::function<void(FolderSizingTask&)> body)
{
    auto task = std::make_shared<FolderSizingTask>();
    if (priority == FolderSizingTask::Priority::utility)
        utility.addOperation([task, body = std::move(body)] {
            setBackgroundPriorityOfThisThread();
            body(*task);
        });
    else
        userInitiated.addOperation([task, body = std::move(body)] { body(*task); });
    return task;
}

void FolderSizingTask::cancel()
{
    std::lock_guard lock(mutex);
    cancelled = true;
    wake.notify_all();
}

void FolderSizingTask::sleep(double seconds)
{
    std::unique_lock lock(mutex);
    const std::uint64_t ticket = ++sleeps;
    std::weak_ptr<FolderSizingTask> weak = weak_from_this();
    MainQueue::postAfter(seconds, [weak, ticket] {
        if (auto task = weak.lock()) {
            std::lock_guard lock(task->mutex);
            task->wakes = std::max(task->wakes, ticket);
            task->wake.notify_all();
        }
    });
    wake.wait(lock, [&] { return cancelled || wakes >= ticket; });
}

std::uint64_t FolderSizingTask::calculateFolderSize(const std::string& folder) const
{
    const auto fileSystem = FSUtilities::fsid(folder);
    if (!fileSystem)
        return 0;
    DirectoryIterator iterator;
    std::uint64_t total = 0;
    std::vector<std::string> folders{folder};
    while (!folders.empty()) {
        const std::string next = std::move(folders.back());
        folders.pop_back();
        for (const FSItemAndAttrs& item : iterator.contentsOfDirectoryAtPath(next, {}).items) {
            if (isCancelled())
                return total;
            if (item.name.starts_with(".") || !item.fileSystem || !(*item.fileSystem == *fileSystem))
                continue;
            if (item.isDirectory)
                folders.push_back(item.fullPath);
            else if (!item.isSymbolicLink)
                total = saturatingAdd(total, item.fileSize);
        }
    }
    return total;
}

} // namespace tarnivo
