/* A scanner backend for tests whose device listing does not answer, like a network scanner that
 * never replies: sane_get_devices waits until the file that VEXEL_SANE_WAIT_RELEASE names exists
 * (at most a minute), then lists one device that cannot be opened. */
#include <sane/sane.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* Keeps the entry points visible to the dynamic loader even when the build hides symbols by
   default. SANE's dll backend looks them up by names of the form sane_<backend>_<operation>. */
#define EXPORT __attribute__((visibility("default")))

static const SANE_Device kDevice = {"vexelwait:0", "Waiting", "Test backend", "virtual device"};
/* Ends in NULL, as SANE device lists must. Static storage keeps the pointers valid after the
   listing returns. */
static const SANE_Device* kDevices[] = {&kDevice, NULL};

EXPORT SANE_Status sane_vexelwait_init(SANE_Int* version, SANE_Auth_Callback authorize) {
    (void)authorize;
    /* The major number has to match the SANE interface the caller was built for, so it comes from
       the header's own macro. */
    if (version) *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, 0, 0);
    return SANE_STATUS_GOOD;
}

EXPORT void sane_vexelwait_exit(void) {}

EXPORT SANE_Status sane_vexelwait_get_devices(const SANE_Device*** list, SANE_Bool localOnly) {
    (void)localOnly;
    /* With the variable unset there is nothing to wait for, and the list is returned at once. */
    const char* release = getenv("VEXEL_SANE_WAIT_RELEASE");
    /* The deadline lets a test that never creates the file still finish. The loop looks every 20
       milliseconds, so the listing answers soon after the file appears. */
    const time_t end = time(NULL) + 60;
    while (release && access(release, F_OK) != 0 && time(NULL) < end) usleep(20 * 1000);
    *list = kDevices;
    return SANE_STATUS_GOOD;
}

/* Fails for each name and leaves the handle untouched. No session with this device ever begins, so
   the functions below are stubs that complete the interface. */
EXPORT SANE_Status sane_vexelwait_open(SANE_String_Const name, SANE_Handle* handle) {
    (void)name;
    (void)handle;
    return SANE_STATUS_INVAL;
}

EXPORT void sane_vexelwait_close(SANE_Handle handle) { (void)handle; }

/* Returns NULL for option 0 as well, so a caller finds not even an option count. */
EXPORT const SANE_Option_Descriptor* sane_vexelwait_get_option_descriptor(SANE_Handle h, SANE_Int n) {
    (void)h;
    (void)n;
    return NULL;
}

EXPORT SANE_Status sane_vexelwait_control_option(SANE_Handle h, SANE_Int n, SANE_Action a, void* v,
                                                 SANE_Int* info) {
    (void)h;
    (void)n;
    (void)a;
    (void)v;
    (void)info;
    return SANE_STATUS_UNSUPPORTED;
}

EXPORT SANE_Status sane_vexelwait_get_parameters(SANE_Handle h, SANE_Parameters* p) {
    (void)h;
    (void)p;
    return SANE_STATUS_UNSUPPORTED;
}

EXPORT SANE_Status sane_vexelwait_start(SANE_Handle h) {
    (void)h;
    return SANE_STATUS_UNSUPPORTED;
}

EXPORT SANE_Status sane_vexelwait_read(SANE_Handle h, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
    (void)h;
    (void)data;
    (void)max;
    /* The length is cleared although the call fails, so a caller that looks at it sees no data. */
    if (len) *len = 0;
    return SANE_STATUS_UNSUPPORTED;
}

EXPORT void sane_vexelwait_cancel(SANE_Handle h) { (void)h; }

EXPORT SANE_Status sane_vexelwait_set_io_mode(SANE_Handle h, SANE_Bool nonBlocking) {
    (void)h;
    (void)nonBlocking;
    return SANE_STATUS_UNSUPPORTED;
}

EXPORT SANE_Status sane_vexelwait_get_select_fd(SANE_Handle h, SANE_Int* fd) {
    (void)h;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
