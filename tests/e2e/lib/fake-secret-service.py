#!/usr/bin/python3
# A Secret Service for one test, on the session bus of DBUS_SESSION_BUS_ADDRESS:
# one collection ("default"), plain sessions only, locked at start. Every
# unlock and every new item goes through a prompt that stays open until the
# test says what the user did. Debian's python3-dbus and python3-gi.
#
# Items to start with come as JSON on the command line: [{attributes, secret}].
# Standard input takes one command a line:
#   dismiss | accept   ends the open prompt as the user would
#   dump               prints the items
# Standard output says, one JSON object a line, what happened:
#   {"ready": true}, {"prompt": "unlock"|"create"}, {"completed": "dismissed"|"accepted"},
#   {"items": [...]}, {"call": NAME}
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"
COLLECTION = ROOT + "/collection/default"
# libsecret writes to the alias's path itself.
DEFAULT_ALIAS = ROOT + "/aliases/default"
SERVICE_IFACE = "org.freedesktop.Secret.Service"
COLLECTION_IFACE = "org.freedesktop.Secret.Collection"
ITEM_IFACE = "org.freedesktop.Secret.Item"
PROMPT_IFACE = "org.freedesktop.Secret.Prompt"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
NO_PROMPT = dbus.ObjectPath("/")


def say(**what):
    print(json.dumps(what, ensure_ascii=False), flush=True)


class SecretError(dbus.DBusException):
    def __init__(self, name, message):
        super().__init__(message)
        self._dbus_error_name = name


class Props(dbus.service.Object):
    iface = ""

    def props(self):
        return {}

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        return self.props()[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return self.props() if iface in ("", self.iface) else {}

    @dbus.service.method(PROPS_IFACE, in_signature="ssv")
    def Set(self, iface, name, value):
        if name == "Label" and isinstance(self, Item):
            self.label = str(value)


class Item(Props):
    iface = ITEM_IFACE

    def __init__(self, store, path, attributes, secret, label=""):
        super().__init__(store.bus, path)
        self.store = store
        self.path = path
        self.attributes = dict(attributes)
        self.secret = secret
        self.label = label

    def props(self):
        return {
            "Locked": dbus.Boolean(self.store.locked),
            "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
            "Label": dbus.String(self.label),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    def encoded(self, session):
        return dbus.Struct(
            (session, dbus.ByteArray(b""), dbus.ByteArray(self.secret.encode()), dbus.String("text/plain")),
            signature="oayays",
        )

    @dbus.service.method(ITEM_IFACE, out_signature="o")
    def Delete(self):
        say(call="Delete")
        self.store.delete(self)
        return NO_PROMPT

    @dbus.service.method(ITEM_IFACE, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        self.store.refuse_if_locked()
        return self.encoded(session)

    @dbus.service.method(ITEM_IFACE, in_signature="(oayays)")
    def SetSecret(self, secret):
        self.store.refuse_if_locked()
        self.secret = bytes(secret[2]).decode()


class Prompt(Props):
    iface = PROMPT_IFACE

    def __init__(self, store, path, kind, on_accept):
        super().__init__(store.bus, path)
        self.store = store
        self.kind = kind
        self.on_accept = on_accept

    @dbus.service.method(PROMPT_IFACE, in_signature="s")
    def Prompt(self, window_id):
        self.store.open_prompt = self
        say(prompt=self.kind)

    @dbus.service.method(PROMPT_IFACE)
    def Dismiss(self):
        self.end(False)

    @dbus.service.signal(PROMPT_IFACE, signature="bv")
    def Completed(self, dismissed, result):
        pass

    def end(self, accepted):
        if self.store.open_prompt is self:
            self.store.open_prompt = None
        say(completed="accepted" if accepted else "dismissed")
        if accepted:
            self.Completed(False, self.on_accept())
        else:
            self.Completed(True, dbus.String("", variant_level=1))
        self.remove_from_connection()


class Collection(Props):
    iface = COLLECTION_IFACE
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True

    def __init__(self, store):
        super().__init__(store.bus, COLLECTION)
        self.add_to_connection(store.bus, DEFAULT_ALIAS)
        self.store = store

    def props(self):
        return {
            "Items": dbus.Array([i.path for i in self.store.items], signature="o"),
            "Label": dbus.String("Default"),
            "Locked": dbus.Boolean(self.store.locked),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    @dbus.service.method(COLLECTION_IFACE, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        say(call="CreateItem")
        attributes = dict(properties.get(ITEM_IFACE + ".Attributes", {}))
        label = str(properties.get(ITEM_IFACE + ".Label", ""))
        value = bytes(secret[2]).decode()

        def create():
            self.store.locked = False
            return dbus.ObjectPath(self.store.put(attributes, value, label, replace).path, variant_level=1)

        # A store whose collection is locked asks the user first.
        if self.store.locked:
            return NO_PROMPT, self.store.prompt("create", create)
        return create(), NO_PROMPT

    @dbus.service.method(COLLECTION_IFACE, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return [i.path for i in self.store.matching(attributes)]


class Service(Props):
    iface = SERVICE_IFACE

    def __init__(self, store):
        super().__init__(store.bus, ROOT)
        self.store = store

    def props(self):
        return {"Collections": dbus.Array([dbus.ObjectPath(COLLECTION)], signature="o")}

    @dbus.service.method(SERVICE_IFACE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, value):
        if algorithm != "plain":
            raise SecretError("org.freedesktop.DBus.Error.NotSupported", "only plain sessions")
        self.store.sessions += 1
        return dbus.String("", variant_level=1), dbus.ObjectPath(f"{ROOT}/session/s{self.store.sessions}")

    @dbus.service.method(SERVICE_IFACE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        say(call="SearchItems")
        found = [i.path for i in self.store.matching(attributes)]
        return (dbus.Array([] if self.store.locked else found, signature="o"),
                dbus.Array(found if self.store.locked else [], signature="o"))

    @dbus.service.method(SERVICE_IFACE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        say(call="Unlock")
        if not self.store.locked or not objects:
            return dbus.Array(objects, signature="o"), NO_PROMPT

        def unlock():
            self.store.locked = False
            return dbus.Array(objects, signature="o", variant_level=1)

        return dbus.Array([], signature="o"), self.store.prompt("unlock", unlock)

    @dbus.service.method(SERVICE_IFACE, in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        self.store.locked = True
        return dbus.Array(objects, signature="o"), NO_PROMPT

    @dbus.service.method(SERVICE_IFACE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        out = dbus.Dictionary({}, signature="o(oayays)")
        if self.store.locked:
            return out
        for item in self.store.items:
            if item.path in items:
                out[item.path] = item.encoded(session)
        return out

    @dbus.service.method(SERVICE_IFACE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(COLLECTION if name == "default" else "/")

    @dbus.service.method(SERVICE_IFACE, in_signature="so")
    def SetAlias(self, name, collection):
        pass


class Store:
    def __init__(self, bus, items):
        self.bus = bus
        self.locked = True
        self.items = []
        self.sessions = 0
        self.serial = 0
        self.open_prompt = None
        self.service = Service(self)
        self.collection = Collection(self)
        for i in items:
            self.put(i["attributes"], i["secret"], "", True)

    def next_path(self, kind):
        self.serial += 1
        return f"{ROOT}/{kind}/{self.serial}" if kind == "prompt" else f"{COLLECTION}/{self.serial}"

    def matching(self, attributes):
        return [i for i in self.items if all(i.attributes.get(k) == v for k, v in attributes.items())]

    def put(self, attributes, secret, label, replace):
        same = self.matching(attributes) if replace else []
        if same:
            same[0].secret = secret
            return same[0]
        item = Item(self, self.next_path("item"), attributes, secret, label)
        self.items.append(item)
        return item

    def delete(self, item):
        self.items.remove(item)
        item.remove_from_connection()

    def refuse_if_locked(self):
        if self.locked:
            raise SecretError("org.freedesktop.Secret.Error.IsLocked", "the collection is locked")

    def prompt(self, kind, on_accept):
        return dbus.ObjectPath(Prompt(self, self.next_path("prompt"), kind, on_accept).__dbus_object_path__)

    def command(self, line):
        word = line.strip()
        if word in ("dismiss", "accept"):
            if self.open_prompt is None:
                say(error="no prompt is open")
            else:
                self.open_prompt.end(word == "accept")
        elif word == "dump":
            say(items=[{"attributes": i.attributes, "secret": i.secret} for i in self.items])
        elif word:
            say(error=f"unknown command {word}")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    store = Store(bus, json.loads(sys.argv[1]) if len(sys.argv) > 1 else [])
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = channel.readline()
        if not line:  # the test is gone
            loop.quit()
            return False
        store.command(line)
        return True

    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    say(ready=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
