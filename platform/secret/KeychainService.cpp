/*
 * Stores passwords by service and account in the desktop's secret service, or in a private JSON
 * file when none runs. Each public function has store() choose the place anew and performs one
 * operation on it. Nothing is copied between the two, so a password kept in the file is not found
 * while a secret service runs. Both stores use the same status codes, which lets the public
 * functions treat them alike; callers see a failure at most as a line on standard output, an
 * absent value or false.
 */
#include "platform/secret/KeychainService.h"

#include "core/AppFolders.h"
#include "core/AtomicFile.h"
#include "core/Logger.h"

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo::KeychainService {

namespace {

constexpr const char* secretServiceName = "org.freedesktop.secrets";

// With DONT_MATCH_NAME, lookups go by the service and account attributes alone, so an item stored
// under another schema name matches as well. The null row ends the attribute list.
const SecretSchema* schema()
{
    static const SecretSchema generic = {"com.tarnivo.GenericPassword",
                                         SECRET_SCHEMA_DONT_MATCH_NAME,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &generic;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Whether a secret service owns its name on the session bus, or the bus would start one. libsecret keeps its
// connection to the service that answered first: when another one owns the name now (the keyring daemon was
// restarted), that connection is dropped so the next call reaches the new one.
bool secretServiceRuns()
{
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!bus)
        return false;
    // Gives a reply the caller must unref, or null on failure. The errors are dropped because both
    // questions below read a failure as "no".
    auto ask = [&](const char* method, GVariant* arguments) -> GVariant* {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, arguments, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    };
    static std::string lastOwner;
    std::string owner;
    if (GVariant* reply = ask("GetNameOwner", g_variant_new("(s)", secretServiceName))) {
        const gchar* name = nullptr;
        g_variant_get(reply, "(&s)", &name);
        owner = name;
        g_variant_unref(reply);
    }
    // With owners ":1.5", none, ":1.9" in successive calls, the disconnect happens at the second
    // call; at the third, lastOwner is empty and there is nothing left to drop. The first call
    // does not disconnect, for the same reason.
    if (owner != lastOwner) {
        if (!lastOwner.empty())
            secret_service_disconnect();
        lastOwner = owner;
    }
    bool runs = !owner.empty();
    // An unowned name still counts when the bus can start the service, since the next libsecret
    // call would launch it.
    if (!runs)
        if (GVariant* activatable = ask("ListActivatableNames", nullptr)) {
            GVariantIter* names = nullptr;
            g_variant_get(activatable, "(as)", &names);
            const gchar* name = nullptr;
            while (!runs && g_variant_iter_next(names, "&s", &name))
                runs = g_strcmp0(name, secretServiceName) == 0;
            g_variant_iter_free(names);
            g_variant_unref(activatable);
        }
    g_object_unref(bus);
    return runs;
}

// The items of one kind of store, for the operations below.
class Store {
  public:
    virtual ~Store() = default;
    // Status 0, duplicateItem or a failure's status, with its text.
    virtual std::pair<int, std::string> add(std::string_view service, std::string_view account,
                                            std::string_view value) = 0;
    // The status tells absent values apart: 0 without a value means an item whose content is not
    // UTF-8, itemNotFound means no usable item, and notAvailable a store that could not be read.
    virtual std::pair<std::optional<std::string>, int> find(std::string_view service,
                                                            std::string_view account) = 0;
    // Removes the account's item, or every item of the service when the account is absent.
    virtual std::pair<int, std::string> remove(std::string_view service,
                                               std::optional<std::string_view> account) = 0;
    virtual bool any(std::string_view service) = 0;
};

const std::string duplicateText = "The specified item already exists in the keychain.";
const std::string notFoundText = "The specified item could not be found in the keychain.";

class SecretServiceStore final : public Store {
  public:
    std::pair<int, std::string> add(std::string_view service, std::string_view account,
                                    std::string_view value) override
    {
        // Storing through libsecret replaces an item with the same attributes, so the lookup comes
        // first: a value already there is reported as a duplicate and kept.
        auto [existing, status] = find(service, account);
        if (existing)
            return {duplicateItem, duplicateText};
        if (status != itemNotFound)
            return {status, "The secret service could not be read."};
        std::string s(service), a(account), v(value), label = s + ": " + a;
        GError* raw = nullptr;
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr,
                                   &raw, "service", s.c_str(), "account", a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (error)
            return {notAvailable, error->message};
        return {0, {}};
    }
    std::pair<std::optional<std::string>, int> find(std::string_view service, std::string_view account) override
    {
        std::string s(service), a(account);
        GError* raw = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &raw, "service", s.c_str(), "account",
                                                   a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (error)
            return {std::nullopt, notAvailable};
        if (!found)
            return {std::nullopt, itemNotFound};
        std::optional<std::string> value;
        if (g_utf8_validate(found, -1, nullptr))
            value = found;
        secret_password_free(found);
        return {value, 0};
    }
    std::pair<int, std::string> remove(std::string_view service, std::optional<std::string_view> account) override
    {
        std::string s(service), a(account.value_or(""));
        GError* raw = nullptr;
        // Clearing removes the items that match the attributes given, so leaving out the account
        // covers the whole service. An empty account is a different request: it matches only items
        // whose account is "".
        gboolean removed = account ? secret_password_clear_sync(schema(), nullptr, &raw, "service", s.c_str(),
                                                                "account", a.c_str(), nullptr)
                                   : secret_password_clear_sync(schema(), nullptr, &raw, "service", s.c_str(),
                                                                nullptr);
        ErrorPtr error(raw);
        if (error)
            return {notAvailable, error->message};
        if (!removed)
            return {itemNotFound, notFoundText};
        return {0, {}};
    }
    bool any(std::string_view service) override
    {
        std::string s(service);
        GError* raw = nullptr;
        // Without SECRET_SEARCH_ALL the search gives one match at most, which is enough here. On
        // an error the list is null and the answer is false.
        GList* items =
            secret_password_search_sync(schema(), SECRET_SEARCH_NONE, nullptr, &raw, "service", s.c_str(), nullptr);
        ErrorPtr error(raw);
        bool found = items != nullptr;
        g_list_free_full(items, g_object_unref);
        return found;
    }
};

// {"service": {"account": "value"}} in one file, 0600 in a 0700 folder, replaced whole on every change.
class FileStore final : public Store {
  public:
    explicit FileStore(std::filesystem::path path) : path(std::move(path)) {}

    std::pair<int, std::string> add(std::string_view service, std::string_view account,
                                    std::string_view value) override
    {
        auto items = read();
        if (!items)
            return {notAvailable, unreadableText()};
        // Creates a null value for a service not seen before; contains() is false on it, and the
        // assignment below turns it into an object. On a duplicate nothing is written, so the file
        // keeps its content.
        auto& accounts = (*items)[std::string(service)];
        if (accounts.contains(std::string(account)))
            return {duplicateItem, duplicateText};
        accounts[std::string(account)] = std::string(value);
        return write(*items);
    }
    std::pair<std::optional<std::string>, int> find(std::string_view service, std::string_view account) override
    {
        auto items = read();
        if (!items)
            return {std::nullopt, notAvailable};
        auto accounts = items->find(std::string(service));
        if (accounts == items->end() || !accounts->contains(std::string(account)))
            return {std::nullopt, itemNotFound};
        const auto& value = (*accounts)[std::string(account)];
        if (!value.is_string())
            return {std::nullopt, itemNotFound};
        return {value.get<std::string>(), 0};
    }
    std::pair<int, std::string> remove(std::string_view service, std::optional<std::string_view> account) override
    {
        auto items = read();
        if (!items)
            return {notAvailable, unreadableText()};
        auto accounts = items->find(std::string(service));
        if (accounts == items->end() || (account && !accounts->contains(std::string(*account))))
            return {itemNotFound, notFoundText};
        if (account)
            accounts->erase(std::string(*account));
        // The service goes with its last account: removing "a" from {"s": {"a": "x"}} leaves {},
        // not {"s": {}}. Erasing inside the inner object does not disturb the iterator to it.
        if (!account || accounts->empty())
            items->erase(accounts);
        return write(*items);
    }
    bool any(std::string_view service) override
    {
        auto items = read();
        if (!items)
            return false;
        auto accounts = items->find(std::string(service));
        return accounts != items->end() && !accounts->empty();
    }

    const std::filesystem::path path;

  private:
    std::string unreadableText() const { return path.string() + " cannot be read or is open to others."; }

    // The items; an empty set when there is no file; none when it cannot be trusted or read.
    std::optional<nlohmann::json> read() const
    {
        // lstat does not follow links, so a symbolic link fails the regular-file test below. A
        // missing file is the normal first start and reads as empty, while another error gives
        // none, which keeps add and remove from overwriting what is there. Of the modes, 0600 &
        // 077 is 0 and passes; 0640 & 077 is 040 and is refused.
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? std::optional(nlohmann::json::object()) : std::nullopt;
        // Only a regular file of ours that nobody else may read holds tokens we trust.
        if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
            return std::nullopt;
        auto text = AtomicFile::read(path);
        if (!text)
            return std::nullopt;
        // With exceptions off, a syntax error yields a discarded value, which is no object; an
        // empty file ends the same way.
        auto items = nlohmann::json::parse(*text, nullptr, false);
        if (!items.is_object())
            return std::nullopt;
        // The other methods index into these inner values and erase from them by key, which throws
        // in nlohmann::json on a number or a string.
        for (const auto& [service, accounts] : items.items())
            if (!accounts.is_object())
                return std::nullopt;
        return items;
    }
    std::pair<int, std::string> write(const nlohmann::json& items) const
    {
        if (auto error = AtomicFile::write(path, items.dump(), 0600))
            return {notAvailable, error->message};
        return {0, {}};
    }
};

// The secret service while one runs; else the file, said in the log once for each place it lies in.
Store& store()
{
    static SecretServiceStore secretService;
    if (secretServiceRuns())
        return secretService;
    auto folder = AppFolders::applicationSupportDirectory();
    static std::optional<FileStore> file;
    // Built anew on each call, as the folder is looked up again; emplace is needed because the
    // const path rules out assignment. Without a folder the path is empty, lstat reports it
    // missing and lookups find nothing.
    file.emplace(folder ? *folder / "Paired Devices.json" : std::filesystem::path());
    static std::filesystem::path said;
    // Logs when the path differs from the one last seen. As said starts out empty, an empty path
    // is not logged at first.
    if (std::exchange(said, file->path) != file->path)
        Logger::shared().log("No secret service runs on the session bus: passwords are kept in \"" +
                             file->path.string() + "\", readable by this user only.");
    return *file;
}

} // namespace

void savePassword(std::string_view service, std::string_view account, std::string_view data)
{
    // Invalid UTF-8 would make the file store's JSON dump throw. With a length given,
    // g_utf8_validate also rejects a NUL byte, at which the secret service store would cut the
    // value. Such data is dropped without a message.
    if (!g_utf8_validate(data.data(), gssize(data.size()), nullptr))
        return;
    // An existing password is not replaced: to change one, remove it first, else this prints the
    // duplicate text.
    auto [status, text] = store().add(service, account, data);
    if (status != 0)
        std::cout << "Write failed: " << text << std::endl;
}

std::optional<std::string> loadPassword(std::string_view service, std::string_view account)
{
    auto [value, status] = store().find(service, account);
    if (!value && status == 0)
        return std::nullopt; // found, but not UTF-8 text
    if (!value)
        std::cout << "Nothing was retrieved from the keychain. Status code " << status << std::endl;
    return value;
}

void removePassword(std::string_view service, std::string_view account)
{
    auto [status, text] = store().remove(service, account);
    if (status != 0)
        std::cout << "Remove failed: " << text << std::endl;
}

void removeAllPasswords(std::string_view service)
{
    auto [status, text] = store().remove(service, std::nullopt);
    // Finding nothing to remove is a success here, whereas removePassword reports it.
    if (status != 0 && status != itemNotFound)
        std::cout << "Remove all failed: " << text << std::endl;
}

bool hasAnyPassword(std::string_view service)
{
    return store().any(service);
}

} // namespace tarnivo::KeychainService
