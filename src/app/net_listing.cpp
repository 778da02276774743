// TNetListing: the Avahi client on its own polling thread; every result is handed to the Qt
// thread, so the rest of the program sees the listing change only between its own events.
#include "app/net_listing.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <QMetaObject>

#include "foundation/shared_library.h"

const char* const TNetListing::ServiceType = "_drelk._tcp";

namespace {

// Every function of the Avahi client library used here. The library is opened when a listing is
// first made: linked to the program, every start would pay for it.
#define DRELK_AVAHI_FUNCTIONS(F)                                                                   \
    F(avahi_alternative_service_name)                                                              \
    F(avahi_client_free)                                                                           \
    F(avahi_client_get_state)                                                                      \
    F(avahi_client_new)                                                                            \
    F(avahi_entry_group_add_service)                                                               \
    F(avahi_entry_group_commit)                                                                    \
    F(avahi_entry_group_is_empty)                                                                  \
    F(avahi_entry_group_new)                                                                       \
    F(avahi_entry_group_reset)                                                                     \
    F(avahi_free)                                                                                  \
    F(avahi_service_browser_get_client)                                                            \
    F(avahi_service_browser_new)                                                                   \
    F(avahi_service_resolver_free)                                                                 \
    F(avahi_service_resolver_new)                                                                  \
    F(avahi_string_list_find)                                                                      \
    F(avahi_string_list_get_pair)                                                                  \
    F(avahi_threaded_poll_free)                                                                    \
    F(avahi_threaded_poll_get)                                                                     \
    F(avahi_threaded_poll_lock)                                                                    \
    F(avahi_threaded_poll_new)                                                                     \
    F(avahi_threaded_poll_start)                                                                   \
    F(avahi_threaded_poll_stop)                                                                    \
    F(avahi_threaded_poll_unlock)

struct TAvahiLibrary {
#define DRELK_DECLARE(name) decltype(&::name) name = nullptr;
    DRELK_AVAHI_FUNCTIONS(DRELK_DECLARE)
#undef DRELK_DECLARE
    bool Loaded = false;
};

// Opened once for the program; its functions are only called once Loaded holds.
const TAvahiLibrary& Avahi() {
    static const TAvahiLibrary lib = [] {
        // The client library brings the common one, whose functions are found through it.
        TSharedLibrary library({"libavahi-client.so.3"});
        TAvahiLibrary l;
#define DRELK_BIND(name) library.Bind(l.name, #name);
        DRELK_AVAHI_FUNCTIONS(DRELK_BIND)
#undef DRELK_BIND
        l.Loaded = library.Error().empty();
        return l;
    }();
    return lib;
}

const QString& NoLibrary() {
    static const QString text = QStringLiteral(
        "Games on this network cannot be listed: the Avahi client library is not installed");
    return text;
}

const QString& NoDaemon() {
    static const QString text =
        QStringLiteral("Games on this network cannot be listed: the Avahi service is not running");
    return text;
}

// The value of `key=` in a TXT record, empty when it is not there.
QString TxtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* item = Avahi().avahi_string_list_find(txt, key);
    if (item == nullptr) {
        return QString();
    }
    char* k = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (Avahi().avahi_string_list_get_pair(item, &k, &value, &size) < 0) {
        return QString();
    }
    QString text =
        value != nullptr ? QString::fromUtf8(value, static_cast<qsizetype>(size)) : QString();
    Avahi().avahi_free(k);
    Avahi().avahi_free(value);
    return text;
}

} // namespace

QString TListedGame::Text() const {
    return QStringLiteral("%1 on %2").arg(Name, Host);
}

// The C callbacks, friends of the listing; each runs on the daemon's thread.
struct TListingCallbacks {
    static void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface,
                         AvahiProtocol protocol, AvahiResolverEvent event, const char* name,
                         const char*, const char*, const char* hostName, const AvahiAddress*,
                         uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<TNetListing*>(data);
        if (event == AVAHI_RESOLVER_FOUND) {
            TListedGame game;
            game.Key = QStringLiteral("%1/%2/%3")
                           .arg(interface)
                           .arg(protocol)
                           .arg(QString::fromUtf8(name));
            game.Name = TxtValue(txt, "name");
            if (game.Name.isEmpty()) {
                game.Name = QString::fromUtf8(name);
            }
            // Another machine's words: one line of a name's length.
            game.Name = game.Name.simplified().left(64);
            game.Host = QString::fromUtf8(hostName);
            if (game.Host.endsWith(QStringLiteral(".local"))) {
                game.Host.chop(6);
            }
            game.Port = port;
            game.Id = TxtValue(txt, "id");
            // Only what a copy of this game publishes: another program's service of the same
            // type would be no game to ask a code for.
            if (game.Id.size() == 2 * TNetListing::IdBytes && TxtValue(txt, "v") == "1") {
                QMetaObject::invokeMethod(
                    self, [self, game] { self->Found(game); }, Qt::QueuedConnection);
            }
        }
        Avahi().avahi_service_resolver_free(resolver);
    }

    static void Browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                        AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                        const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<TNetListing*>(data);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            // A resolver that cannot be made leaves the game unlisted, nothing worse.
            Avahi().avahi_service_resolver_new(
                Avahi().avahi_service_browser_get_client(browser), interface, protocol, name, type,
                domain, AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0), Resolved, self);
            break;
        case AVAHI_BROWSER_REMOVE: {
            const QString key = QStringLiteral("%1/%2/%3")
                                    .arg(interface)
                                    .arg(protocol)
                                    .arg(QString::fromUtf8(name));
            QMetaObject::invokeMethod(
                self, [self, key] { self->Gone(key); }, Qt::QueuedConnection);
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            QMetaObject::invokeMethod(
                self, [self] { self->Lost(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
};

TNetListing::TNetListing(QObject* parent) : QObject(parent) {
    if (!Avahi().Loaded) {
        problem_ = NoLibrary();
        return;
    }
    poll_ = Avahi().avahi_threaded_poll_new();
    if (poll_ == nullptr) {
        problem_ = NoDaemon();
        return;
    }
    int error = 0;
    // Without a daemon (or a system bus) this fails at once rather than waiting for one.
    client_ = Avahi().avahi_client_new(
        Avahi().avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0),
        [](AvahiClient* c, AvahiClientState s, void* self) {
            ClientEvent(c, static_cast<int>(s), self);
        },
        this, &error);
    if (client_ == nullptr || Avahi().avahi_threaded_poll_start(poll_) < 0) {
        if (client_ != nullptr) {
            Avahi().avahi_client_free(client_);
            client_ = nullptr;
        }
        Avahi().avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        problem_ = NoDaemon();
    }
}

TNetListing::~TNetListing() {
    if (poll_ == nullptr) {
        return;
    }
    // Once the thread has stopped no callback runs; freeing the client ends what it made, the
    // published game with it.
    Avahi().avahi_threaded_poll_stop(poll_);
    Avahi().avahi_client_free(client_);
    Avahi().avahi_threaded_poll_free(poll_);
}

void TNetListing::Browse() {
    if (poll_ == nullptr || browser_ != nullptr) {
        return;
    }
    Avahi().avahi_threaded_poll_lock(poll_);
    browser_ = Avahi().avahi_service_browser_new(
        client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, ServiceType, nullptr,
        static_cast<AvahiLookupFlags>(0), TListingCallbacks::Browsed, this);
    Avahi().avahi_threaded_poll_unlock(poll_);
}

QString TNetListing::ShortId(const uint8_t* fingerprint) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(fingerprint), IdBytes).toHex());
}

void TNetListing::Publish(const QString& name, uint16_t port, const uint8_t* fingerprint) {
    if (poll_ == nullptr) {
        return;
    }
    // Published again: confirmed anew once the daemon has it.
    published_ = false;
    Avahi().avahi_threaded_poll_lock(poll_);
    // A DNS label holds at most 63 bytes; the whole name goes in the TXT record.
    publishName_ = name.toUtf8();
    publishId_ = ShortId(fingerprint).toLatin1();
    publishPort_ = port;
    if (group_ != nullptr) {
        Avahi().avahi_entry_group_reset(group_);
    }
    if (Avahi().avahi_client_get_state(client_) == AVAHI_CLIENT_S_RUNNING) {
        Register(client_);
    }
    Avahi().avahi_threaded_poll_unlock(poll_);
}

void TNetListing::Withdraw() {
    if (poll_ == nullptr) {
        return;
    }
    Avahi().avahi_threaded_poll_lock(poll_);
    publishPort_ = 0;
    if (group_ != nullptr) {
        Avahi().avahi_entry_group_reset(group_);
    }
    Avahi().avahi_threaded_poll_unlock(poll_);
    published_ = false;
}

void TNetListing::Register(AvahiClient* client) {
    if (publishPort_ == 0) {
        return;
    }
    if (group_ == nullptr) {
        group_ = Avahi().avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* g, AvahiEntryGroupState s, void* self) {
                GroupEvent(g, static_cast<int>(s), self);
            },
            this);
        if (group_ == nullptr) {
            return;
        }
    }
    QByteArray label = publishName_.left(63);
    // A name cut inside a character would be refused as a label: trim to whole characters.
    while (!label.isEmpty() && QString::fromUtf8(label).toUtf8() != label) {
        label.chop(1);
    }
    if (label.isEmpty()) {
        label = "Drelk";
    }
    const QByteArray txtName = "name=" + publishName_.left(200);
    const QByteArray txtId = "id=" + publishId_;
    int result = Avahi().avahi_entry_group_add_service(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
        label.constData(), ServiceType, nullptr, nullptr, publishPort_, "v=1", txtId.constData(),
        txtName.constData(), nullptr);
    if (result == AVAHI_ERR_COLLISION) {
        // Another service has this name: a variant of it ("Ann #2") is tried once.
        char* other = Avahi().avahi_alternative_service_name(label.constData());
        result = Avahi().avahi_entry_group_add_service(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), other,
            ServiceType, nullptr, nullptr, publishPort_, "v=1", txtId.constData(),
            txtName.constData(), nullptr);
        Avahi().avahi_free(other);
    }
    if (result >= 0) {
        Avahi().avahi_entry_group_commit(group_);
    }
}

void TNetListing::ClientEvent(AvahiClient* client, int state, void* data) {
    auto* self = static_cast<TNetListing*>(data);
    switch (static_cast<AvahiClientState>(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        // The host name is settled: what waited to be published goes out now.
        if (self->group_ == nullptr || Avahi().avahi_entry_group_is_empty(self->group_)) {
            self->Register(client);
        }
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The daemon is renaming the machine: it is published again once that is done.
        if (self->group_ != nullptr) {
            Avahi().avahi_entry_group_reset(self->group_);
        }
        break;
    case AVAHI_CLIENT_FAILURE:
        QMetaObject::invokeMethod(
            self, [self] { self->Lost(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TNetListing::GroupEvent(AvahiEntryGroup*, int state, void* data) {
    auto* self = static_cast<TNetListing*>(data);
    if (static_cast<AvahiEntryGroupState>(state) != AVAHI_ENTRY_GROUP_ESTABLISHED) {
        return;
    }
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->published_ = true;
            emit self->publishStateChanged();
        },
        Qt::QueuedConnection);
}

void TNetListing::Lost() {
    problem_ = NoDaemon();
    games_.clear();
    published_ = false;
    emit changed();
    emit publishStateChanged();
}

void TNetListing::Found(const TListedGame& game) {
    for (TListedGame& g : games_) {
        if (g.Key == game.Key) {
            g = game;
            emit changed();
            return;
        }
    }
    // Anyone on the network may announce services: a flood of them lists no further.
    if (games_.size() >= MaxGames) {
        return;
    }
    games_.push_back(game);
    emit changed();
}

void TNetListing::Gone(const QString& key) {
    const auto removed = games_.removeIf([&](const TListedGame& g) { return g.Key == key; });
    if (removed > 0) {
        emit changed();
    }
}
