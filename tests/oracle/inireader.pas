{ Reading ini files with the class library's ini file reader, one case per
  line on standard input, one answer line per case on standard output.

  A case is  section|key|text  where text is the whole file with \n, \r, \t,
  \\ and \xNN standing for a line feed, a carriage return, a tab, a backslash
  and the byte NN.
  The file is written as those bytes and read with TIniFile.

  The answer is
    v=<ReadString(section, key, '#DEF')>;s=<the sections, joined by ",">;
    sv=<ReadSectionValues(section), joined by ",">;e=<SectionExists><ValueExists>;
    i=<ReadInteger(section, key, -99)>;b=<ReadBool with default false><with default true>
  with Booleans as 0 or 1 and bytes below the blank written as \xNN. }
program IniOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes, IniFiles;

{$I charescapes.inc}

function Escape(const s: string): string;
var
  c: Char;
begin
  Result := '';
  for c in s do
    if c < ' ' then
      Result := Result + '\x' + IntToHex(Ord(c), 2)
    else
      Result := Result + c;
end;

function Flag(b: Boolean): string;
begin
  if b then Result := '1' else Result := '0';
end;

function Joined(list: TStrings): string;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to list.Count - 1 do
  begin
    if i > 0 then Result := Result + ',';
    Result := Result + list[i];
  end;
end;

var
  line, section, key, text, fileName: string;
  p: Integer;
  stream: TFileStream;
  ini: TIniFile;
  list: TStringList;
  answer: string;
begin
  fileName := GetTempDir + 'qel-oracle-ini-' + IntToStr(GetProcessID) + '.ini';
  list := TStringList.Create;
  while not Eof(Input) do
  begin
    ReadLn(line);
    p := Pos('|', line);
    section := Copy(line, 1, p - 1);
    Delete(line, 1, p);
    p := Pos('|', line);
    key := Copy(line, 1, p - 1);
    text := Unescape(Copy(line, p + 1, MaxInt));

    stream := TFileStream.Create(fileName, fmCreate);
    if text <> '' then stream.WriteBuffer(text[1], Length(text));
    stream.Free;

    ini := TIniFile.Create(fileName);
    answer := 'v=' + ini.ReadString(section, key, '#DEF');
    list.Clear;
    ini.ReadSections(list);
    answer := answer + ';s=' + Joined(list);
    list.Clear;
    ini.ReadSectionValues(section, list);
    answer := answer + ';sv=' + Joined(list);
    answer := answer + ';e=' + Flag(ini.SectionExists(section)) + Flag(ini.ValueExists(section, key));
    answer := answer + ';i=' + IntToStr(ini.ReadInteger(section, key, -99));
    answer := answer + ';b=' + Flag(ini.ReadBool(section, key, False)) + Flag(ini.ReadBool(section, key, True));
    ini.Free;
    WriteLn(Escape(answer));
  end;
  DeleteFile(fileName);
end.
