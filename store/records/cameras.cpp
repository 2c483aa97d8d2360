/*
 * Stores the camera channel records and the protocol and model tables of the network cameras.
 * Camera records use the generated per-id operations; protocols and models are read into a
 * calloc'd array that the caller owns and releases with release_ipc_protocol or ipc_destroy, both
 * of which call free. Model reads keep just the rows of one protocol.
 */
#include "store/records/cameras.h"

#include <cstdlib>

namespace {

// Reserved members are listed too, so they are stored with the rest of the row.
constexpr StoreField camera_fields[] = {
    STORE_FIELD(camera, id),
    STORE_FIELD(camera, deleted),
    STORE_FIELD(camera, enable),
    STORE_FIELD(camera, reserved0),
    STORE_FIELD(camera, userName),
    STORE_FIELD(camera, password),
    STORE_FIELD(camera, ipAddr),
    STORE_FIELD(camera, mainRtspPort),
    STORE_FIELD(camera, mainSourcePath),
    STORE_FIELD(camera, subRtspEnable),
    STORE_FIELD(camera, subRtspPort),
    STORE_FIELD(camera, subSourcePath),
    STORE_FIELD(camera, managePort),
    STORE_FIELD(camera, camProtocol),
    STORE_FIELD(camera, transmitProtocol),
    STORE_FIELD(camera, reserved1),
    STORE_FIELD(camera, record_stream),
    STORE_FIELD(camera, syncTime),
    STORE_FIELD(camera, reserved2),
    STORE_FIELD(camera, mainRtspUrl),
    STORE_FIELD(camera, subRtspUrl),
    STORE_FIELD(camera, poechannel),
    STORE_FIELD(camera, mac_addr),
    STORE_FIELD(camera, physicalport),
    STORE_FIELD(camera, anr),
    STORE_FIELD(camera, reserved3),
    STORE_FIELD(camera, minorid),
    STORE_FIELD(camera, ddns),
};

constexpr StoreField ipc_protocol_fields[] = {
    STORE_FIELD(ipc_protocol, id),
    STORE_FIELD(ipc_protocol, name),
    STORE_FIELD(ipc_protocol, protocolFunction),
    STORE_FIELD(ipc_protocol, enable),
    STORE_FIELD(ipc_protocol, display_model),
};

constexpr StoreField ipc_model_fields[] = {
    STORE_FIELD(ipc_model, id),         STORE_FIELD(ipc_model, protocol),      STORE_FIELD(ipc_model, name),
    STORE_FIELD(ipc_model, alarm_type), STORE_FIELD(ipc_model, default_model),
};

// The tables are small (a handful of protocols, some dozens of models).
enum { MAX_PROTOCOLS = 64, MAX_MODELS = 1024 };

} // namespace

STORE_FAMILY(camera_family, "camera", camera, camera_fields, 1, CAMERA_CHANNEL_NUM, cameras);
STORE_FAMILY(ipc_protocol_family, "ipc_protocol", ipc_protocol, ipc_protocol_fields, 1, MAX_PROTOCOLS, cameras);
STORE_FAMILY(ipc_model_family, "ipc_model", ipc_model, ipc_model_fields, 1, MAX_MODELS, cameras);

STORE_RECORD_OPS(camera, camera_family, camera, id, CAMERA_CHANNEL_NUM)

int read_ipc_protocols(const char *db, ipc_protocol **list, int *count)
{
    if (list == nullptr || count == nullptr)
        return -1;
    *list = nullptr;
    *count = 0;
    // Fixed buffer of MAX_PROTOCOLS (64) zeroed rows; the read is given that many as its limit.
    auto *rows = static_cast<ipc_protocol *>(calloc(MAX_PROTOCOLS, sizeof(ipc_protocol)));
    if (rows == nullptr)
        return -1;
    int n = 0;
    // No key fields are given, so the whole table is read; with no rows the buffer is freed and
    // the caller gets a null list and count 0.
    if (store_read_rows(db, &ipc_protocol_family, nullptr, 0, rows, MAX_PROTOCOLS, &n) != 0 || n == 0) {
        free(rows);
        return n == 0 ? 0 : -1;
    }
    *list = rows;
    *count = n;
    return 0;
}

int write_ipc_protocol(const char *db, const ipc_protocol *entry)
{
    if (entry == nullptr)
        return -1;
    return store_write_row(db, &ipc_protocol_family, entry);
}

void release_ipc_protocol(ipc_protocol *list) { free(list); }

int read_ipc_models_by_protocol(const char *db, ipc_model **list, int protocol_id, int *count)
{
    if (list == nullptr || count == nullptr)
        return -1;
    *list = nullptr;
    *count = 0;
    auto *rows = static_cast<ipc_model *>(calloc(MAX_MODELS, sizeof(ipc_model)));
    if (rows == nullptr)
        return -1;
    int n = 0;
    // Every model is read, up to MAX_MODELS (1024), and filtered here rather than by a key.
    if (store_read_rows(db, &ipc_model_family, nullptr, 0, rows, MAX_MODELS, &n) != 0) {
        free(rows);
        return -1;
    }
    int kept = 0;
    // Compacts the matches to the front in place; kept never passes i, so no unread row is
    // overwritten. Example: protocols 1, 2, 1 with protocol_id 1 keep rows 0 and 2 as rows 0 and
    // 1, kept 2.
    for (int i = 0; i < n; ++i)
        if (rows[i].protocol == protocol_id)
            rows[kept++] = rows[i];
    // No match frees the buffer, leaves *list null and still returns 0.
    if (kept == 0) {
        free(rows);
        return 0;
    }
    *list = rows;
    *count = kept;
    return 0;
}

int read_ipc_model(const char *db, ipc_model *entry, int id)
{
    // Only id is set in the key, the rest stays zeroed; a null entry returns -1 before any read.
    ipc_model key{};
    key.id = id;
    return entry ? store_read_row(db, &ipc_model_family, &key, entry) : -1;
}

int write_ipc_model(const char *db, const ipc_model *entry)
{
    if (entry == nullptr)
        return -1;
    return store_write_row(db, &ipc_model_family, entry);
}

void ipc_destroy(void *list) { free(list); }
