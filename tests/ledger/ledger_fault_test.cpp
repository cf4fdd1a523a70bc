#include "ledger_fixture.h"
