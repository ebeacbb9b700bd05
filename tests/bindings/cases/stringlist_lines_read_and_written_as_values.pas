program p;
{ A line read from a list and a text written into one or added to it stay
  values of their own: appending to the variable read leaves the line as
  it was, and a line written from a variable keeps its text when the
  variable grows; a line read is still in hand when the list changes or is
  cleared. Values that are no texts are written and added as their texts.
  Every error is the list's own, read into a variable, read inside an
  expression or written. }
function ReadPastTheEnd: Integer;
var s: String;
begin
  s := Lines.Strings[5];
  Result := 0;
end;
function ComparedPastTheEnd: Integer;
begin
  Result := 0;
  if Lines.Strings[-1] = 'x' then Result := 1;
end;
function WrittenPastTheEnd: Integer;
begin
  Lines.Strings[3] := 'x';
  Result := 0;
end;
function WrittenIntoASortedList: Integer;
begin
  Lines.Sorted := True;
  Lines.Strings[0] := 'x';
  Result := 0;
end;
function ReadOfANilList: Integer;
var M: TStringList; s: String;
begin
  s := M.Strings[0];
  Result := 0;
end;
function WrittenIntoANilList: Integer;
var M: TStringList;
begin M.Strings[0] := 'x'; Result := 0; end;
function CountOfANilList: Integer;
var M: TStringList;
begin Result := M.Count; end;
var L: TStringList; s, t: String; i: Integer;
begin
  L := L.Create;
  L.Add('one');
  L.Add('two');
  s := L.Strings[0];
  s := s + '!';
  Out(s);
  Out(L.Strings[0]);
  t := 'three';
  L.Strings[1] := t;
  t := t + '?';
  Out(L.Strings[1]);
  Out(t);
  L.Add(t);
  t := t + '+';
  Out(L.Strings[2]);
  Out(t);
  for i := 1 to 3 do t := t + L.Strings[i mod 3];
  Out(t);
  s := L.Strings[1];
  L.Strings[1] := 'changed';
  L.Delete(0);
  Out(s);
  Out(L.Strings[0]);
  s := L.Strings[1];
  L.Clear;
  Out(s);
  Out(L.Count);
  L.Add(12);
  L.Add(2.5);
  L.Strings[0] := L.Strings[0] + 1;
  OutType(L.Strings[0]);
  OutType(L.Strings[1]);
  Lines.Add('a');
  Try('ReadPastTheEnd');
  Try('ComparedPastTheEnd');
  Try('WrittenPastTheEnd');
  Try('WrittenIntoASortedList');
  Try('ReadOfANilList');
  Try('WrittenIntoANilList');
  Try('CountOfANilList');
  L.Free;
end.
