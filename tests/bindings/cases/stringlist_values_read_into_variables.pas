program p;
{ Values, Strings and Names of a string list in a variable read straight
  into variables, in loops, with the index a constant or a variable: the
  answers follow the list through every change, names compare without
  regard to case, a missing name reads empty, and errors are the
  handlers' own }
function StringAfterLast: Integer;
var L: TStringList; i: Integer; v: String;
begin
  L := Lines;
  i := L.Count;
  v := L.Strings[i];
  Result := 0;
end;
function NameOfNothing: Integer;
var L: TStringList; i: Integer; v: String;
begin
  i := 0;
  v := L.Names[i];
  Result := 0;
end;
var L: TStringList; i, n: Integer; v, k: String;
begin
  L := L.Create;
  for i := 1 to 12 do L.Add('KEY' + IntToStr(i) + '=value' + IntToStr(i));
  for i := 1 to 3 do v := L.Values['KEY5'];
  Out(v);
  for i := 1 to 3 do v := L.Values['key12'];
  Out(v);
  for i := 1 to 3 do v := L.Values['KEY13'];
  OutType(v);
  k := 'KEY7';
  for i := 1 to 3 do v := L.Values[k];
  Out(v);
  L.Values['KEY7'] := 'seven';
  for i := 1 to 3 do v := L.Values[k];
  Out(v);
  L.Delete(L.IndexOfName(k));
  for i := 1 to 3 do v := L.Values[k];
  OutType(v);
  L.Add('key7=again');
  for i := 1 to 3 do v := L.Values[k];
  Out(v);
  L.Strings[0] := 'KEY1=first';
  for i := 1 to 3 do v := L.Values['KEY1'];
  Out(v);
  L.Exchange(0, 11);
  for i := 1 to 3 do v := L.Values['KEY1'];
  Out(v);
  Out(L.IndexOfName('KEY1'));
  Out(L.IndexOfName('key1'));
  k := 'KEY1=first';
  for i := 1 to 3 do n := L.IndexOf(k);
  Out(n);
  L.Insert(0, 'KEY1=zero');
  for i := 1 to 3 do v := L.Values['KEY1'];
  Out(v);
  for i := 0 to 2 do v := L.Strings[i];
  Out(v);
  for i := 0 to 2 do v := L.Names[i];
  Out(v);
  n := L.Count;
  Out(n);
  k := 'KEY3';
  k := L.Values[k];
  Out(k);
  Lines.Add('a');
  Try('StringAfterLast');
  Try('NameOfNothing');
  L.Free;
end.
//----
program p;
var L: TStringList; v: String;
begin
  v := L.Values['k'];
end.
