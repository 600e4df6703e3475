"""The run that the whole-program tests share: a map of three entries (two text entries, one
numeric), a source that each of them takes a line of, beside a comment, and the target that the
conversion makes of it."""

MAP = b"1\r\naddress\r\nAddress\r\n1\r\nsysop\r\nSysop\r\n0\r\nbaud\r\nSpeed\r\n"
SOURCE = b"; my setup\r\nAddress 2:332/100\r\nBaud 19200 ; fast\r\nSYSOP Nobody\r\n"
TARGET = b"Address 2:332/100\r\nSpeed 19200\r\nSysop Nobody\r\n"
