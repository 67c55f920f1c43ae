/*
 * Announces a service on the local network through the Avahi daemon for as long as the returned
 * advertisement lives. start() makes a poll loop and a client; once the client reports a running
 * daemon, publish() fills an entry group and commits it. A name collision leads back to publish()
 * under another name, while errors end in fail(), which passes on the first one.
 */
#include "platform/net/ServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <atomic>

namespace tarnivo {

namespace {

// One registration on a poll thread of its own; every callback runs on that thread.
class AvahiAdvertisement final : public ServiceAdvertisement {
  public:
    AvahiAdvertisement(std::string name, std::string type, std::uint16_t port,
                       std::function<void(Error)> failed)
        : name(std::move(name)), type(std::move(type)), port(port), failed(std::move(failed))
    {
    }

    ~AvahiAdvertisement() override
    {
        // Stopping waits for the poll thread to end, so no callback can touch the client or this
        // object while they are freed. The thread cannot stop itself, so the object must not be
        // destroyed from a callback on it.
        if (poll)
            avahi_threaded_poll_stop(poll);
        if (client)
            avahi_client_free(client); // frees the group too
        if (poll)
            avahi_threaded_poll_free(poll);
    }

    void start()
    {
        poll = avahi_threaded_poll_new();
        if (!poll)
            return fail(AVAHI_ERR_NO_MEMORY);
        int error = 0;
        avahi_threaded_poll_lock(poll);
        // May call clientChanged before it returns, so publish() can run while `client` is still
        // null; hence it takes the client as an argument. Failures during start() reach `failed`
        // on the caller's thread, before advertise() returns.
        client =
            avahi_client_new(avahi_threaded_poll_get(poll), AvahiClientFlags(0), clientChanged, this, &error);
        avahi_threaded_poll_unlock(poll);
        if (!client)
            return fail(error);
        avahi_threaded_poll_start(poll);
    }

  private:
    static void clientChanged(AvahiClient* client, AvahiClientState state, void* context)
    {
        auto* self = static_cast<AvahiAdvertisement*>(context);
        if (state == AVAHI_CLIENT_S_RUNNING)
            self->publish(client);
        else if (state == AVAHI_CLIENT_FAILURE)
            self->fail(avahi_client_errno(client));
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context)
    {
        auto* self = static_cast<AvahiAdvertisement*>(context);
        if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            // "Studio" becomes "Studio #2", for example. The reset then empties the group so that
            // it can take the renamed service.
            char* alternative = avahi_alternative_service_name(self->name.c_str());
            self->name = alternative;
            avahi_free(alternative);
            avahi_entry_group_reset(group);
            self->publish(avahi_entry_group_get_client(group));
        } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
            self->fail(avahi_client_errno(avahi_entry_group_get_client(group)));
        }
    }

    void publish(AvahiClient* owner)
    {
        if (!group)
            group = avahi_entry_group_new(owner, groupChanged, this);
        if (!group)
            return fail(avahi_client_errno(owner));
        int error =
            avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                          name.c_str(), type.c_str(), nullptr, nullptr, port, nullptr);
        // A clash with a service on this same host comes back as a return value, so it is sent
        // down the callback's renaming path by hand.
        if (error == AVAHI_ERR_COLLISION)
            return groupChanged(group, AVAHI_ENTRY_GROUP_COLLISION, this);
        if (error == 0)
            error = avahi_entry_group_commit(group);
        if (error != 0)
            fail(error);
    }

    void fail(int error)
    {
        // One breakdown can show up both in a callback and as a return value; the exchange lets
        // only the first report through.
        if (!reported.exchange(true) && failed)
            failed(Error{"Avahi", error, avahi_strerror(error)});
    }

    std::string name, type;
    std::uint16_t port;
    std::function<void(Error)> failed;
    std::atomic<bool> reported{false};
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
};

class AvahiAdvertiser final : public ServiceAdvertiser {
  public:
    std::unique_ptr<ServiceAdvertisement> advertise(const std::string& name, const std::string& type,
                                                    std::uint16_t port,
                                                    std::function<void(Error)> failed) override
    {
        auto advertisement = std::make_unique<AvahiAdvertisement>(name, type, port, std::move(failed));
        advertisement->start();
        return advertisement;
    }
};

} // namespace

std::shared_ptr<ServiceAdvertiser> avahiServiceAdvertiser()
{
    return std::make_shared<AvahiAdvertiser>();
}

} // namespace tarnivo
