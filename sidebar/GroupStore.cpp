/*
 * Keeps the list of groups in memory and its JSON text in the defaults. Loading happens once, in
 * the constructor, and takes either the whole stored list or none of it. An edit changes a group
 * in content and then calls save(), which encodes the list on the calling thread and leaves the
 * writing to the queue; flush() waits for that write.
 */
#include "sidebar/GroupStore.h"

#include <algorithm>

#include "core/LogFunc.h"
#include "core/StringUtils.h"

namespace tarnivo {

GroupStore::GroupStore(DefaultsStore& defaults) : defaults(defaults)
{
    loadStored();
}

GroupStore::~GroupStore()
{
    // The queued write captures this and uses defaults, so it has to end before the members go.
    flush();
}

GroupStore& GroupStore::shared()
{
    static GroupStore store(DefaultsStore::standard());
    return store;
}

std::optional<std::vector<std::shared_ptr<GroupModel>>> GroupStore::decode(std::string_view json)
{
    auto parsed = DefaultsValue::parse(json, nullptr, false);
    // With exceptions off, text that is no JSON parses to a discarded value, which is no array
    // either.
    if (!parsed.is_array())
        return std::nullopt;
    std::vector<std::shared_ptr<GroupModel>> groups;
    for (const auto& element : parsed) {
        auto group = GroupModel::fromJSON(element);
        // One unreadable group rejects the whole list: skipping it would drop it for good at the
        // next save, while a failed decode makes loadStored() keep the stored value aside.
        if (!group)
            return std::nullopt;
        groups.push_back(std::make_shared<GroupModel>(std::move(*group)));
    }
    return groups;
}

std::string GroupStore::encode(const std::vector<std::shared_ptr<GroupModel>>& groups)
{
    DefaultsValue array = DefaultsValue::array();
    for (const auto& group : groups)
        array.push_back(group->json());
    return array.dump(-1, ' ', false, DefaultsValue::error_handler_t::replace);
}

void GroupStore::loadStored()
{
    auto stored = defaults.storedObject(defaultsKey);
    if (!stored)
        return;
    if (stored->is_binary()) {
        const auto& bytes = stored->get_binary();
        if (auto groups =
                decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            content = std::move(*groups);
            return;
        }
    }
    // The list starts empty, and the next save would write over what could not be read: keep it aside.
    LogFunc("the stored groups can't be read; kept under " + std::string(unreadableKey));
    // An equal value already kept aside is not written again.
    if (defaults.storedObject(unreadableKey) != stored)
        defaults.set(unreadableKey, std::move(*stored));
}

void GroupStore::save()
{
    changeObservers.notify();
    LogFunc("");
    // Encoded here, so the queue's thread works on its own text and never reads content.
    auto json = encode(content);
    // A write still waiting holds an older copy of the whole list, so dropping it loses nothing.
    ioQueue.cancelAllOperations();
    ioQueue.addOperation([this, json = std::move(json)] {
        defaults.setData(defaultsKey, DefaultsData(json.begin(), json.end()));
        LogFunc("");
    });
}

void GroupStore::flush()
{
    ioQueue.waitUntilAllOperationsAreFinished();
}

std::shared_ptr<GroupModel> GroupStore::load(const std::optional<Uuid>& id) const
{
    if (!id)
        return nullptr;
    // The pointer is the list's own group: a change made through it shows in content and needs a
    // save().
    auto found = std::ranges::find_if(content, [&](const auto& group) { return group->id == *id; });
    return found == content.end() ? nullptr : *found;
}

std::shared_ptr<GroupModel> GroupStore::newGroup()
{
    auto group = std::make_shared<GroupModel>("Untitled");
    content.push_back(group);
    save();
    return group;
}

void GroupStore::removeGroup(const Uuid& id)
{
    std::erase_if(content, [&](const auto& group) { return group->id == id; });
    save();
}

void GroupStore::sort()
{
    // Names are normalised once per group, not at each comparison. The pointers are moved out, so
    // content holds nulls until it is refilled below. "Zoo" sorts before "apple", as Z is 0x5A and
    // a is 0x61.
    std::vector<std::pair<std::string, std::shared_ptr<GroupModel>>> keyed;
    for (auto& group : content)
        keyed.emplace_back(nfc(group->name), std::move(group));
    // UTF-8 bytes compare in code-point order.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::shared_ptr<GroupModel>>::first);
    content.clear();
    for (auto& [key, group] : keyed)
        content.push_back(std::move(group));
}

std::vector<GroupMenuEntry> GroupStore::menuEntries(const RegisteredCaches& caches) const
{
    std::vector<GroupMenuEntry> entries;
    for (const auto& group : content)
        entries.push_back(
            GroupMenuEntry{group->name, SearchLocation(group->searchTargets(caches), std::nullopt)});
    return entries;
}

} // namespace tarnivo
