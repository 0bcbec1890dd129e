// libcamera3a_core.so: the camera hardware layer links it and calls the flat interface
// of camera3a/include; the entry points themselves live in the shared code.
#include <camera3a/AlAis.h>
#include <camera3a/AlFix.h>
