#include "session/session.h"

#include <string>

namespace dwc::session {

kesto::Result<Versions> session_versions(SessionStore& store, std::string_view id) {
    auto locked = store.lock();
    Session* session = locked.find(id);
    if (session == nullptr) return kesto::Failure{std::string(session_gone_error)};
    session->last_use = locked.now();
    return session->versions;
}

bool close(SessionStore& store, std::string_view id) { return store.lock().close(id); }

}  // namespace dwc::session
