"""A speech server for Orca that says nothing aloud: each utterance, key
echo and stop goes to the file named by $ZUMU_SPEECH_LOG, one line each,
so that a test can read what a player would have heard. Orca finds it by
its module name (speechServerFactory) on PYTHONPATH. Orca 43 calls the
camelCase methods, Orca 48 some snake_case ones: both are answered."""
import os
import time

from orca import speechserver

LOG = os.environ.get("ZUMU_SPEECH_LOG", os.devnull)


def note(kind, text=""):
    with open(LOG, "a", encoding="utf-8") as log:
        log.write("%.3f %s %s\n" % (time.monotonic(), kind, text.replace("\n", " ")))


def utterance(text):
    # Orca hands over a string, or a list of strings and voice settings.
    if isinstance(text, (list, tuple)):
        return " ".join(part for part in text if isinstance(part, str))
    return text or ""


class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Log only"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    get_speech_server = getSpeechServer

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._server = None

    def getInfo(self):
        return ["Log only", "log"]

    get_info = getInfo

    def getVoiceFamilies(self):
        return []

    def list_output_modules(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        note("SPEAK", utterance(text))

    def speakCharacter(self, character, acss=None):
        note("CHAR", character)

    speak_character = speakCharacter

    def speakKeyEvent(self, event, acss=None):
        name = event.get_key_name() if hasattr(event, "get_key_name") else event.getKeyName()
        note("KEY", name)

    speak_key_event = speakKeyEvent

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            note("SPEAK", context.utterance)

    say_all = sayAll

    def stop(self):
        note("STOP")

    def shutdown(self):
        pass
