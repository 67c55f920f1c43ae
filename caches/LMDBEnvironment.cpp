/*
 * Creates the LMDB handle, applies the optional limits, opens the environment and returns it under
 * shared ownership. Each database opened from it receives a shared pointer back to it, and the
 * destructor closes the handle.
 */
#include "caches/LMDBEnvironment.h"

#include <lmdb.h>

namespace tarnivo::lmdb {

std::shared_ptr<Environment> Environment::make(const std::string& path, Flags flags,
                                               std::optional<std::uint32_t> maxDBs,
                                               std::optional<std::uint32_t> maxReaders,
                                               std::optional<std::int64_t> mapSize, mode_t mode)
{
    std::shared_ptr<Environment> env(new Environment());
    env->flags_ = flags;
    checkLMDB(mdb_env_create(&env->handle_));
    // The destructor closes the partly made handle when a later step throws.
    if (maxDBs)
        checkLMDB(mdb_env_set_maxdbs(env->handle_, *maxDBs));
    // LMDB takes the reader and database limits only between creation and opening, so these calls
    // must stay above mdb_env_open.
    if (maxReaders)
        checkLMDB(mdb_env_set_maxreaders(env->handle_, *maxReaders));
    if (mapSize)
        checkLMDB(mdb_env_set_mapsize(env->handle_, static_cast<std::size_t>(*mapSize)));
    checkLMDB(mdb_env_open(env->handle_, path.c_str(), rawValue(flags), cacheFileMode(mode)));
    return env;
}

Environment::~Environment()
{
    // Null here means that mdb_env_create itself failed, which leaves nothing to close.
    if (handle_)
        mdb_env_close(handle_);
}

std::shared_ptr<Database> Environment::openDatabase(const std::optional<std::string>& named,
                                                    Database::Flags flags)
{
    // shared_from_this needs an existing shared owner, which make provides.
    return std::make_shared<Database>(shared_from_this(), named, flags);
}

} // namespace tarnivo::lmdb
