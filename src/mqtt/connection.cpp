#include "mqtt/connection.h"

#include <mosquitto.h>

#include <mutex>

#include "support/failure.h"

namespace quv::mqtt {

void startMosquittoLibrary()
{
    static std::once_flag started;
    std::call_once(started, [] { mosquitto_lib_init(); });
}

void applyLoginAndTls(mosquitto* mosq, const MqttSettings& settings)
{
    // A login or TLS that cannot be set up ends here: connecting without them would send the
    // state in the clear, or to a broker that was not meant.
    if (!settings.user.empty() &&
        mosquitto_username_pw_set(mosq, settings.user.c_str(), settings.password.empty() ? nullptr : settings.password.c_str()) !=
            MOSQ_ERR_SUCCESS)
        throw Failure(errInvalidProperty, "MQTT: the login of User=" + settings.user + " cannot be set up");
    if (!settings.caFile.empty()) {
        const int rc = mosquitto_tls_set(mosq, settings.caFile.c_str(), nullptr,
                                         settings.certFile.empty() ? nullptr : settings.certFile.c_str(),
                                         settings.keyFile.empty() ? nullptr : settings.keyFile.c_str(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            throw Failure(errInvalidProperty, "MQTT: TLS cannot be set up with CAFile=" + settings.caFile.string() +
                                                  (settings.certFile.empty() ? "" : " CertFile=" + settings.certFile.string()) +
                                                  ": " + mosquitto_strerror(rc));
    }
}

}  // namespace quv::mqtt
