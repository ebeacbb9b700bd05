{ Conversions of form text by the class library, one case per line on
  standard input, one answer line per case on standard output.

  A case is "text:" followed by a form text, or "binary:" followed by the
  bytes of a binary form in hexadecimal. In the form text \n \r \t \\ \xHH
  stand for those characters. A text case answers the binary form in
  hexadecimal, " => " and that binary converted back to text; a binary case
  answers the text. Texts are answered with the same escapes. A failure
  answers "!" with the exception's class and message.

  Texts are windows-1251 bytes and pass through unchanged. }
program FormTextOracle;

{$mode objfpc}
{$H+}

uses
  SysUtils, Classes;

{$I charescapes.inc}

function ToHex(const s: string): string;
var
  c: Char;
begin
  Result := '';
  for c in s do Result := Result + IntToHex(Ord(c), 2);
end;

function FromHex(const s: string): string;
var
  i: Integer;
begin
  Result := '';
  i := 1;
  while i < Length(s) do
  begin
    Result := Result + Chr(StrToInt('$' + Copy(s, i, 2)));
    Inc(i, 2);
  end;
end;

function BinaryToText(const binary: string): string;
var
  input, output: TStringStream;
begin
  input := TStringStream.Create(binary);
  output := TStringStream.Create('');
  try
    ObjectBinaryToText(input, output);
    Result := output.DataString;
  finally
    input.Free;
    output.Free;
  end;
end;

function RunCase(const line: string): string;
var
  input, output: TStringStream;
  binary: string;
begin
  try
    if Copy(line, 1, 5) = 'text:' then
    begin
      input := TStringStream.Create(Unescape(Copy(line, 6, MaxInt)));
      output := TStringStream.Create('');
      try
        ObjectTextToBinary(input, output);
        binary := output.DataString;
      finally
        input.Free;
        output.Free;
      end;
      Result := ToHex(binary) + ' => ' + EscapeCharacters(BinaryToText(binary), '');
    end
    else if Copy(line, 1, 7) = 'binary:' then
      Result := EscapeCharacters(BinaryToText(FromHex(Copy(line, 8, MaxInt))), '')
    else
      Result := '!bad case';
  except
    on e: Exception do Result := '!' + e.ClassName + ': ' + EscapeCharacters(e.Message, '');
  end;
end;

var
  line: string;
begin
  while not EOF(Input) do
  begin
    ReadLn(line);
    WriteLn(RunCase(line));
  end;
end.
