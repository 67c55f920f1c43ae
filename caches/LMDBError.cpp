/*
 * Turns LMDB and system return codes into LMDBError exceptions. checkLMDB throws for a non-zero
 * code, and the one-argument constructor adds a text from mdb_strerror and a kind from kindFor.
 */
#include "caches/LMDBError.h"

#include <cerrno>
#include <lmdb.h>

namespace tarnivo {

namespace {
std::string describe(std::int32_t code)
{
    return std::string("LMDB error: ") + mdb_strerror(code);
}
} // namespace

LMDBError::LMDBError(std::int32_t returnCode)
    : std::runtime_error(describe(returnCode)), kind_(kindFor(returnCode)), returnCode_(returnCode)
{
}

// Nothing is derived here: kind, code and text are kept as the caller gives them.
LMDBError::LMDBError(Kind kind, std::int32_t returnCode, const std::string& message)
    : std::runtime_error(message), kind_(kind), returnCode_(returnCode)
{
}

// LMDB's own codes are negative and errno values positive, so one switch can hold both without a
// clash.
LMDBError::Kind LMDBError::kindFor(std::int32_t code)
{
    switch (code) {
    case MDB_KEYEXIST:
        return Kind::keyExists;
    case MDB_NOTFOUND:
        return Kind::notFound;
    case MDB_PAGE_NOTFOUND:
        return Kind::pageNotFound;
    case MDB_CORRUPTED:
        return Kind::corrupted;
    case MDB_PANIC:
        return Kind::panic;
    case MDB_VERSION_MISMATCH:
        return Kind::versionMismatch;
    case MDB_INVALID:
        return Kind::invalid;
    case MDB_MAP_FULL:
        return Kind::mapFull;
    case MDB_DBS_FULL:
        return Kind::dbsFull;
    case MDB_READERS_FULL:
        return Kind::readersFull;
    case MDB_TLS_FULL:
        return Kind::tlsFull;
    case MDB_TXN_FULL:
        return Kind::txnFull;
    case MDB_CURSOR_FULL:
        return Kind::cursorFull;
    case MDB_PAGE_FULL:
        return Kind::pageFull;
    case MDB_MAP_RESIZED:
        return Kind::mapResized;
    case MDB_INCOMPATIBLE:
        return Kind::incompatible;
    case MDB_BAD_RSLOT:
        return Kind::badReaderSlot;
    case MDB_BAD_TXN:
        return Kind::badTransaction;
    case MDB_BAD_VALSIZE:
        return Kind::badValueSize;
    case MDB_BAD_DBI:
        return Kind::badDBI;
    case EPERM:
        return Kind::operationNotPermitted;
    case EIO:
        return Kind::ioError;
    case ENOMEM:
        return Kind::outOfMemory;
    case EACCES:
        return Kind::accessViolation;
    case EINVAL:
        return Kind::invalidParameter;
    case ENOSPC:
        return Kind::outOfDiskSpace;
    // The constructor still keeps the number, so ENOENT, for example, arrives as other with its
    // code readable through returnCode().
    default:
        return Kind::other;
    }
}

// MDB_NOTFOUND throws as well, so a caller that expects missing keys must test for that code
// before calling this.
void checkLMDB(int returnCode)
{
    if (returnCode != 0)
        throw LMDBError(returnCode);
}

} // namespace tarnivo
