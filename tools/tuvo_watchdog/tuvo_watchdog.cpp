// tuvo_watchdog: keeps the logging agent alive; runs until it is killed.
#include "watchdog.h"

int main() { return tuvo::Run(); }
