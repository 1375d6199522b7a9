// SPDX-License-Identifier: MIT
#pragma once
// Translating a whole text database: every entry's text out as translation units, keyed by
// entry, and the translated units back in, planned first and then written in one pass and one
// commit.
#include "textdb/import_apply.h"
#include "textdb/import_plan.h"
#include "textdb/translation_export.h"
#include "textdb/translation_keys.h"
