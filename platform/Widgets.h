#pragma once

// Every widget component of the runtime, for code that uses several.
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
